#pragma once

#include <QString>

#include <functional>

namespace platform {

// Message box styles and answers, by the classic numbers the program's calls use.
inline constexpr int kOkOnly = 0;
inline constexpr int kYesNo = 4;
inline constexpr int kQuestion = 32;
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;

// Titles the message boxes that give no title of their own.
inline constexpr char kAppTitle[] = "miretona";

struct MessageBoxCall {
    QString text;
    int style = kOkOnly;
    QString title;
};

// Shows a modal message box over the active window and returns the answer. No icon unless
// the style asks for the question icon; Japanese button texts.
int messageBox(const QString& text, int style = kOkOnly, const QString& title = {});

// Tests answer message boxes themselves; an empty function brings back the real boxes.
using MessageBoxHandler = std::function<int(const MessageBoxCall&)>;
void setMessageBoxHandler(MessageBoxHandler handler);

// The fatal policy: an OK-only box with the text, then the program ends at once.
void fatal(const QString& text);

} // namespace platform
