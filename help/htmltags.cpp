/*
 * Splits HTML text into tags in one forward pass, without building a tree or checking that tags
 * match. scanTags hands the visitor each tag, comment and declaration with its place in the text,
 * until the visitor returns false or the text ends. Comments and declarations arrive with an empty
 * name. Attribute values pass through decodeEntities first, so visitors see plain characters.
 */
#include "htmltags.h"

namespace help {
namespace {

// Only the blanks HTML itself counts; QChar::isSpace would also split at a no-break space.
bool isSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u':'; }

} // namespace

// Keys are stored in lower case and compared exactly, so wanted must be lower case. Of duplicates
// the first wins. An absent attribute and one without a value both give an empty string;
// hasAttribute tells them apart.
QString HtmlTag::attribute(QStringView wanted) const
{
    for (const auto& [key, value] : attributes) {
        if (key == wanted)
            return value;
    }
    return {};
}

bool HtmlTag::hasAttribute(QStringView wanted) const
{
    for (const auto& attr : attributes) {
        if (attr.first == wanted)
            return true;
    }
    return false;
}

// begin is the offset of '<' and end lies one past '>': in "a<b>c" the tag runs from 1 to 4.
void scanTags(QStringView s, const std::function<bool(const HtmlTag&)>& visit)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    while ((i = s.indexOf(u'<', i)) >= 0) {
        // Tested before other declarations, because a '>' inside a comment does not end it. The
        // search starts after the four opening characters, so "<!-->" does not close itself. An
        // unclosed comment ends the scan.
        if (s.mid(i).startsWith(u"<!--")) {
            const qsizetype end = s.indexOf(u"-->", i + 4);
            if (end < 0)
                return;
            HtmlTag comment;
            comment.begin = i;
            comment.end = i = end + 3;
            if (!visit(comment))
                return;
            continue;
        }
        qsizetype j = i + 1;
        if (j < n && (s[j] == u'!' || s[j] == u'?')) {
            const qsizetype end = s.indexOf(u'>', j);
            if (end < 0)
                return;
            HtmlTag declaration;
            declaration.begin = i;
            declaration.end = i = end + 1;
            if (!visit(declaration))
                return;
            continue;
        }
        HtmlTag tag;
        tag.begin = i;
        if (j < n && s[j] == u'/') {
            tag.closing = true;
            ++j;
        }
        const qsizetype nameStart = j;
        while (j < n && isNameChar(s[j]))
            ++j;
        // Moving on by one character lets a real tag right behind be found, as in "<<b>".
        if (j == nameStart || !s[nameStart].isLetter()) {
            i = i + 1; // a lone '<' in text
            continue;
        }
        tag.name = s.mid(nameStart, j - nameStart).toString().toLower();

        // Every pass consumes at least one character, so the loop ends. A slash only separates
        // here: "<br/>" gives the name "br" and no attributes.
        while (j < n && s[j] != u'>') {
            if (isSpace(s[j]) || s[j] == u'/') {
                ++j;
                continue;
            }
            const qsizetype keyStart = j;
            while (j < n && !isSpace(s[j]) && s[j] != u'=' && s[j] != u'>' && s[j] != u'/')
                ++j;
            if (j == keyStart) { // a stray '=' or quote
                ++j;
                continue;
            }
            QString key = s.mid(keyStart, j - keyStart).toString().toLower();
            while (j < n && isSpace(s[j]))
                ++j;
            QString value;
            if (j < n && s[j] == u'=') {
                ++j;
                while (j < n && isSpace(s[j]))
                    ++j;
                if (j < n && (s[j] == u'"' || s[j] == u'\'')) {
                    const QChar quote = s[j];
                    const qsizetype valueStart = j + 1;
                    // A quoted value may contain '>'. With no closing quote it takes the rest of
                    // the text, and the tag ends there.
                    qsizetype end = s.indexOf(quote, valueStart);
                    if (end < 0)
                        end = n;
                    value = decodeEntities(s.mid(valueStart, end - valueStart));
                    j = end < n ? end + 1 : n;
                } else {
                    const qsizetype valueStart = j;
                    // A slash belongs to an unquoted value, so href=a/b.html stays whole.
                    while (j < n && !isSpace(s[j]) && s[j] != u'>')
                        ++j;
                    value = decodeEntities(s.mid(valueStart, j - valueStart));
                }
            }
            // Attributes past the limit are still parsed, so that the tag's end is found, but not
            // kept.
            if (tag.attributes.size() < kMaxAttributesPerTag)
                tag.attributes.append({std::move(key), std::move(value)});
        }
        // A tag cut off by the end of the text is still reported, with end at the text's size.
        i = tag.end = j < n ? j + 1 : n;
        if (!visit(tag))
            return;
    }
}

// What has been decoded is not looked at again: "&amp;lt;" becomes "&lt;", not "<".
QString decodeEntities(QStringView text)
{
    if (!text.contains(u'&'))
        return text.toString();
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        const qsizetype semi = c == u'&' ? text.indexOf(u';', i + 1) : -1;
        // Ordinary characters land here too, as semi is -1 for them. The longest numeric reference
        // without padding, "&#x10FFFF;", has its semicolon at distance 9.
        if (semi < 0 || semi - i > 12) {
            out.append(c);
            ++i;
            continue;
        }
        const QStringView name = text.mid(i + 1, semi - i - 1);
        char32_t code = 0;
        if (name.startsWith(u'#')) {
            bool ok = false;
            const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
            const uint value = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            // Zero, surrogates and values beyond Unicode leave code at 0, which means no known
            // reference: the '&' is then copied as written and the rest follows as text.
            if (ok && value > 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF))
                code = value;
        } else if (name == u"amp") {
            code = u'&';
        } else if (name == u"lt") {
            code = u'<';
        } else if (name == u"gt") {
            code = u'>';
        } else if (name == u"quot") {
            code = u'"';
        } else if (name == u"apos") {
            code = u'\'';
        } else if (name == u"nbsp") {
            code = 0xA0;
        }
        if (code == 0) {
            out.append(c);
            ++i;
            continue;
        }
        // A code above 0xFFFF becomes a surrogate pair here.
        out.append(QString::fromUcs4(&code, 1));
        i = semi + 1;
    }
    return out;
}

} // namespace help
