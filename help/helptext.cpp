#include "helptext.h"

#include "htmltags.h"

#include <QStringDecoder>

namespace help {
namespace {

// A declaration is looked for only this far in; pages put it in their head.
constexpr qsizetype kPrescanBytes = 4096;

QByteArray charsetInContentType(const QString& content)
{
    const qsizetype at = content.indexOf(u"charset", 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    qsizetype i = at + 7;
    while (i < content.size() && content[i].isSpace())
        ++i;
    if (i >= content.size() || content[i] != u'=')
        return {};
    ++i;
    while (i < content.size() && (content[i].isSpace() || content[i] == u'"' || content[i] == u'\''))
        ++i;
    const qsizetype start = i;
    while (i < content.size() && !content[i].isSpace() && content[i] != u';' && content[i] != u'"' &&
           content[i] != u'\'')
        ++i;
    return content.mid(start, i - start).toLatin1().toLower();
}

// The decoder for a declared label, or an invalid one for a label we do not know.
QStringDecoder decoderForLabel(QByteArray label)
{
    label = label.trimmed().toLower();
    if (label.isEmpty() || label.size() > 40)
        return {};
    for (const char c : label) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':';
        if (!ok)
            return {};
    }
    // Pages labelled Shift_JIS are written on systems whose Shift_JIS is CP932, with its NEC
    // and IBM extensions; browsers read them that way too.
    if (label == "shift_jis" || label == "shift-jis" || label == "sjis" || label == "x-sjis" ||
        label == "ms_kanji" || label == "csshiftjis" || label == "windows-31j" || label == "cp932" ||
        label == "x-ms-cp932" || label == "ms932")
        return QStringDecoder("CP932");
    // A page read from bytes that claims UTF-16 without a byte-order mark is ASCII-compatible
    // text whose claim is wrong, as browsers assume.
    if (label.startsWith("utf-16") || label.startsWith("utf16"))
        return QStringDecoder(QStringDecoder::Utf8);
    return QStringDecoder(label.constData());
}

QStringDecoder decoderForLanguage(quint32 lcid)
{
    switch (lcid & 0x3FF) {
    case 0x11: // Japanese
        return QStringDecoder("CP932");
    case 0x04: // Chinese: Taiwan, Hong Kong and Macao write Big5, the others GBK
        if (lcid == 0x0404 || lcid == 0x0C04 || lcid == 0x1404)
            return QStringDecoder("Big5");
        return QStringDecoder("GBK");
    case 0x12: // Korean
        return QStringDecoder("CP949");
    default:
        return {};
    }
}

} // namespace

QByteArray declaredCharset(const QByteArray& page)
{
    if (page.startsWith("\xEF\xBB\xBF"))
        return "utf-8";
    if (page.startsWith("\xFF\xFE"))
        return "utf-16le";
    if (page.startsWith("\xFE\xFF"))
        return "utf-16be";
    // The bytes that delimit tags (< > = quotes, blanks) are all below 0x40, where neither a
    // UTF-8 nor a CP932 multi-byte character ever puts a byte, so the bytes can be scanned as
    // Latin-1 before the charset is known.
    const QString head = QString::fromLatin1(page.left(kPrescanBytes));
    QByteArray found;
    scanTags(head, [&](const HtmlTag& tag) {
        if (tag.closing || tag.name != u"meta")
            return true;
        if (tag.hasAttribute(u"charset")) {
            found = tag.attribute(u"charset").trimmed().toLatin1().toLower();
        } else if (tag.attribute(u"http-equiv").trimmed().compare(u"content-type", Qt::CaseInsensitive) ==
                   0) {
            found = charsetInContentType(tag.attribute(u"content"));
        }
        return found.isEmpty();
    });
    return found;
}

QString decodePage(const QByteArray& page, quint32 language)
{
    const QByteArray label = declaredCharset(page);
    if (label == "utf-16le" || label == "utf-16be") {
        QStringDecoder utf16(label == "utf-16le" ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return utf16(page);
    }
    if (!label.isEmpty()) {
        QStringDecoder declared = decoderForLabel(label);
        if (declared.isValid())
            return declared(page);
    }
    return decodeByLanguage(page, language);
}

QString decodeByLanguage(const QByteArray& text, quint32 language)
{
    QStringDecoder byLanguage = decoderForLanguage(language);
    if (byLanguage.isValid())
        return byLanguage(text);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString decoded = utf8(text);
    if (!utf8.hasError())
        return decoded;
    QStringDecoder cp932("CP932");
    return cp932(text);
}

} // namespace help
