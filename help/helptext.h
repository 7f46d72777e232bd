#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace help {

// The charset a page declares in its first bytes (a byte-order mark, <meta charset> or an
// http-equiv Content-Type), lower case; empty when it declares none.
[[nodiscard]] QByteArray declaredCharset(const QByteArray& page);

// A page's text: by its declared charset; failing that by the help file's language (an LCID,
// 0 when unknown); failing that UTF-8 if the bytes are valid UTF-8, else CP932, which is what
// Japanese help files are written in.
[[nodiscard]] QString decodePage(const QByteArray& page, quint32 language);

// Text with nothing declared, such as the title in a help file's system data: as decodePage
// after the declaration.
[[nodiscard]] QString decodeByLanguage(const QByteArray& text, quint32 language);

} // namespace help
