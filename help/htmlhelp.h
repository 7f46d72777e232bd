#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;

// The help viewer's entry, called the way the program has always called it.
//
// file: the help file's name; a bare name is looked up in the current working folder.
// command 0 with data 0 shows the file's default topic in a help window that belongs to owner
// and blocks nothing; a second call for the same file brings
// that window to the front instead of opening another. A file that is missing, unreadable or
// damaged gives a help window that says so. Other commands are not used by this program and
// do nothing.
//
// Returns the help window, or nullptr when nothing was shown. Callers need not look at it.
void* HtmlHelpA(QWidget* owner, const QString& file, unsigned command, quintptr data);

namespace help {
inline constexpr unsigned kDisplayTopic = 0;
} // namespace help
