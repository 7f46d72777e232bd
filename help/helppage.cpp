#include "helppage.h"

#include "htmltags.h"

#include <QBuffer>
#include <QImageReader>
#include <QList>

#include <algorithm>
#include <array>
#include <string_view>

namespace help {
namespace {

// How the rewriter treats an element. Void elements have no end tag; Drop elements are left out
// with their tags, their text kept; Skip elements are left out with everything inside them.
enum class Kind { Inline, Block, Void, TablePart, Drop, Skip };

struct Element {
    std::u16string_view name;
    Kind kind;
};

// The elements Qt's rich text knows, and what the rewriter does with them; anything not named is
// dropped with its text kept.
// clang-format off
constexpr std::array kElements{
    Element{u"a", Kind::Inline},        Element{u"abbr", Kind::Inline},     Element{u"b", Kind::Inline},
    Element{u"big", Kind::Inline},      Element{u"cite", Kind::Inline},     Element{u"code", Kind::Inline},
    Element{u"del", Kind::Inline},      Element{u"dfn", Kind::Inline},      Element{u"em", Kind::Inline},
    Element{u"font", Kind::Inline},     Element{u"i", Kind::Inline},        Element{u"ins", Kind::Inline},
    Element{u"kbd", Kind::Inline},      Element{u"nobr", Kind::Inline},     Element{u"q", Kind::Inline},
    Element{u"s", Kind::Inline},        Element{u"samp", Kind::Inline},     Element{u"small", Kind::Inline},
    Element{u"span", Kind::Inline},     Element{u"strike", Kind::Inline},   Element{u"strong", Kind::Inline},
    Element{u"sub", Kind::Inline},      Element{u"sup", Kind::Inline},      Element{u"tt", Kind::Inline},
    Element{u"u", Kind::Inline},        Element{u"var", Kind::Inline},
    Element{u"address", Kind::Block},   Element{u"blockquote", Kind::Block},Element{u"body", Kind::Block},
    Element{u"center", Kind::Block},    Element{u"dd", Kind::Block},        Element{u"div", Kind::Block},
    Element{u"dl", Kind::Block},        Element{u"dt", Kind::Block},        Element{u"h1", Kind::Block},
    Element{u"h2", Kind::Block},        Element{u"h3", Kind::Block},        Element{u"h4", Kind::Block},
    Element{u"h5", Kind::Block},        Element{u"h6", Kind::Block},        Element{u"head", Kind::Block},
    Element{u"html", Kind::Block},      Element{u"li", Kind::Block},        Element{u"ol", Kind::Block},
    Element{u"p", Kind::Block},         Element{u"pre", Kind::Block},       Element{u"style", Kind::Block},
    Element{u"title", Kind::Block},     Element{u"ul", Kind::Block},
    Element{u"table", Kind::TablePart}, Element{u"caption", Kind::Block},Element{u"thead", Kind::TablePart},
    Element{u"tbody", Kind::TablePart}, Element{u"tfoot", Kind::TablePart}, Element{u"tr", Kind::TablePart},
    Element{u"td", Kind::TablePart},    Element{u"th", Kind::TablePart},
    Element{u"br", Kind::Void},         Element{u"hr", Kind::Void},         Element{u"img", Kind::Void},
    Element{u"link", Kind::Void},
    Element{u"script", Kind::Skip},     Element{u"template", Kind::Skip},
};
// clang-format on

// Void elements that are dropped: they have no end tag, so nothing inside them is ever skipped.
bool isDroppedVoid(QStringView name)
{
    for (const char16_t* n : {u"meta", u"base", u"col", u"area", u"input", u"wbr", u"param", u"embed",
                              u"source", u"track", u"keygen", u"basefont", u"frame", u"isindex"}) {
        if (name == QStringView(n))
            return true;
    }
    return false;
}

Kind kindOf(QStringView name)
{
    for (const Element& e : kElements) {
        if (name == QStringView(e.name.data(), qsizetype(e.name.size())))
            return e.kind;
    }
    return isDroppedVoid(name) ? Kind::Void : Kind::Drop;
}

// Attributes whose value is a length in pixels or a span; a larger number asks for a layout no
// page needs.
bool isLength(QStringView name)
{
    return name == u"width" || name == u"height" || name == u"border" || name == u"cellpadding" ||
           name == u"cellspacing" || name == u"hspace" || name == u"vspace";
}
bool isSpan(QStringView name) { return name == u"colspan" || name == u"rowspan"; }

bool isPlainName(QStringView name)
{
    if (name.isEmpty() || name.size() > 32 || !(name[0] >= u'a' && name[0] <= u'z'))
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-';
    });
}

// A number that starts a value ("120", "50%") held to at most `cap`; the rest of the value kept.
QString capNumber(const QString& value, int cap)
{
    qsizetype i = 0;
    while (i < value.size() && value[i].isSpace())
        ++i;
    const qsizetype start = i;
    while (i < value.size() && value[i] >= u'0' && value[i] <= u'9')
        ++i;
    if (i == start)
        return value;
    const bool large = i - start > 9 || value.mid(start, i - start).toLongLong() > cap;
    return large ? QString::number(cap) + value.mid(i) : value;
}

void appendEscaped(QString& out, QStringView text, bool attribute)
{
    for (const QChar c : text) {
        if (c == u'&')
            out += u"&amp;";
        else if (c == u'<')
            out += u"&lt;";
        else if (c == u'>')
            out += u"&gt;";
        else if (attribute && c == u'"')
            out += u"&quot;";
        else
            out += c;
    }
}

// Text between tags goes out as written, entities and all, but a '<' that began no tag is
// escaped, so that the document cannot read a tag into it that the rewriter did not see.
void appendText(QString& out, QStringView text)
{
    for (const QChar c : text) {
        if (c == u'<')
            out += u"&lt;";
        else
            out += c;
    }
}

constexpr qsizetype kMaxOpen = 256;

// The parts of a table are bounded by its structure (one row and one cell open at a time), so
// only the table itself counts towards the depth.
bool countsDepth(QStringView name, Kind kind) { return kind != Kind::TablePart || name == u"table"; }

struct Open {
    QString name;
    Kind kind;
    bool kept; // written out; a flattened element is on the stack only to match its end tag
};

class Rewriter {
public:
    Rewriter(const ImageNamer& image, const PageLimits& limits) : m_image(image), m_limits(limits) {}

    PreparedPage run(QStringView page)
    {
        m_page.cut = page.size() > m_limits.maxChars;
        const QStringView html = page.first(std::min(page.size(), m_limits.maxChars));
        qsizetype at = 0;
        scanTags(html, [&](const HtmlTag& tag) {
            text(html.mid(at, tag.begin - at));
            at = tag.end;
            this->tag(tag);
            return true;
        });
        // A comment or a declaration left open ends the scan; what follows it is not shown, as a
        // browser would not show it either.
        QStringView rest = html.mid(at);
        for (const char16_t* open : {u"<!", u"<?"}) {
            if (const qsizetype cut = rest.indexOf(QStringView(open)); cut >= 0)
                rest = rest.first(cut);
        }
        text(rest);
        while (!m_stack.isEmpty())
            pop();
        return std::move(m_page);
    }

private:
    void text(QStringView t)
    {
        if (t.isEmpty() || m_skipping > 0)
            return;
        // A flattened style sheet or title is no text to show.
        if ((inside(u"style") || inside(u"title")) && !m_stack.back().kept)
            return;
        if (inside(u"style"))
            m_page.html += boundedStyleSheet(t, m_limits.maxChars);
        else
            appendText(m_page.html, t);
    }

    void tag(const HtmlTag& tag)
    {
        if (tag.name.isEmpty())
            return; // a comment or a declaration
        const Kind kind = kindOf(tag.name);
        if (m_skipping > 0) {
            if (kind == Kind::Skip && tag.name == m_skipName)
                m_skipping += tag.closing ? -1 : 1;
            return;
        }
        if (kind == Kind::Skip) {
            if (!tag.closing) {
                m_skipName = tag.name;
                m_skipping = 1;
            }
            return;
        }
        if (kind == Kind::Drop) {
            m_page.flattened = true;
            return;
        }
        // Style and title hold text only; a tag inside them is text for the browser, and nothing
        // for us to show.
        if ((inside(u"style") || inside(u"title")) && !(tag.closing && m_stack.back().name == tag.name))
            return;
        if (tag.closing)
            close(tag.name);
        else if (kind == Kind::Void)
            voidElement(tag);
        else
            open(tag, kind);
    }

    [[nodiscard]] bool inside(QStringView name) const
    {
        return !m_stack.isEmpty() && m_stack.back().name == name;
    }

    // The open element of that name nearest the top, not looking past any of the stoppers; -1 if
    // there is none.
    [[nodiscard]] qsizetype find(QStringView name, std::initializer_list<QStringView> stoppers) const
    {
        for (qsizetype i = m_stack.size() - 1; i >= 0; --i) {
            if (m_stack[i].name == name)
                return i;
            for (const QStringView stop : stoppers) {
                if (m_stack[i].name == stop)
                    return -1;
            }
        }
        return -1;
    }

    void popTo(qsizetype index)
    {
        if (index < 0)
            return;
        while (m_stack.size() > index)
            pop();
    }

    void pop()
    {
        const Open top = m_stack.takeLast();
        if (top.kept) {
            if (countsDepth(top.name, top.kind))
                --m_keptDepth;
            if (top.name == u"table")
                --m_tableDepth;
            m_page.html += u"</";
            m_page.html += top.name;
            m_page.html += u'>';
        } else if ((top.name == u"tr" || top.kind == Kind::Block) && m_elements < m_limits.maxElements) {
            ++m_elements;
            m_page.html += u"<br>"; // flattened rows and blocks still end a line
        } else {
            m_page.html += u' '; // and flattened cells stay apart
        }
    }

    // The end tags HTML leaves out: a new item, row or cell ends the one before, and a block ends
    // an open paragraph.
    void closeImplied(const QString& name, Kind kind)
    {
        if (name == u"li")
            popTo(find(u"li", {u"ul", u"ol", u"table", u"td", u"th"}));
        else if (name == u"dt" || name == u"dd")
            popTo(std::max(find(u"dt", {u"dl", u"table"}), find(u"dd", {u"dl", u"table"})));
        else if (name == u"tr")
            popTo(find(u"tr", {u"table"}));
        else if (name == u"td" || name == u"th")
            popTo(std::max(find(u"td", {u"tr", u"table"}), find(u"th", {u"tr", u"table"})));
        else if (name == u"thead" || name == u"tbody" || name == u"tfoot")
            popTo(std::max(
                {find(u"thead", {u"table"}), find(u"tbody", {u"table"}), find(u"tfoot", {u"table"})}));
        if (kind == Kind::Block || kind == Kind::TablePart || name == u"hr") {
            for (qsizetype i = m_stack.size() - 1; i >= 0 && m_stack[i].kind == Kind::Inline; --i) {
                if (i > 0 && m_stack[i - 1].name == u"p") {
                    popTo(i - 1);
                    break;
                }
            }
            if (!m_stack.isEmpty() && m_stack.back().name == u"p")
                pop();
        }
    }

    [[nodiscard]] bool roomFor(int levels) const
    {
        return m_keptDepth + levels <= m_limits.maxDepth && m_elements < m_limits.maxElements;
    }

    void open(const HtmlTag& tag, Kind kind)
    {
        closeImplied(tag.name, kind);
        bool keep;
        if (tag.name == u"table") {
            // A table needs a row and a cell inside it; all three must fit.
            keep = m_tableDepth < m_limits.maxTableDepth && m_cells < m_limits.maxCells && roomFor(3);
        } else if (kind == Kind::TablePart) {
            const bool cell = tag.name == u"td" || tag.name == u"th";
            if (cell && m_cells >= m_limits.maxCells) {
                // Laying out cells costs Qt more than anything else on a page: past the bound,
                // the tables still open end here, and what follows is flattened.
                for (qsizetype i = 0; i < m_stack.size(); ++i) {
                    if (m_stack[i].kept && m_stack[i].name == u"table") {
                        popTo(i);
                        break;
                    }
                }
            }
            // A part of a table is kept only inside a kept table: flattened tables are flat all
            // through. Parts are within the room the table took.
            const qsizetype table = find(u"table", {});
            keep = table >= 0 && m_stack[table].kept && m_elements < m_limits.maxElements;
            m_cells += keep && cell ? 1 : 0;
        } else {
            keep = roomFor(1);
        }
        // Beyond this many open elements nothing more is even remembered: the searches for an
        // element to close stay short, at the price of an end tag closing an outer namesake.
        if (m_stack.size() >= kMaxOpen) {
            m_page.flattened = true;
            return;
        }
        m_stack.append({tag.name, kind, keep});
        if (!keep) {
            m_page.flattened = true;
            return;
        }
        if (countsDepth(tag.name, kind))
            ++m_keptDepth;
        if (tag.name == u"table")
            ++m_tableDepth;
        ++m_elements;
        writeTag(tag, {});
    }

    void close(const QString& name)
    {
        if (name == u"p" || name == u"li" || name == u"dt" || name == u"dd" || name == u"tr" ||
            name == u"td" || name == u"th")
            popTo(find(name, {u"table"}));
        else
            popTo(find(name, {}));
    }

    void voidElement(const HtmlTag& tag)
    {
        if (isDroppedVoid(tag.name))
            return;
        if (tag.name == u"hr")
            closeImplied(tag.name, Kind::Void);
        if (tag.name == u"img") {
            image(tag);
            return;
        }
        if (tag.name == u"link" &&
            tag.attribute(u"rel").trimmed().compare(u"stylesheet", Qt::CaseInsensitive) != 0)
            return;
        if (m_elements >= m_limits.maxElements) {
            m_page.flattened = true;
            if (tag.name == u"br")
                m_page.html += u'\n';
            return;
        }
        ++m_elements;
        writeTag(tag, {});
    }

    void image(const HtmlTag& tag)
    {
        QString name;
        if (m_images < m_limits.maxImages && m_elements < m_limits.maxElements)
            name = m_image ? m_image(tag.attribute(u"src")) : QString();
        if (name.isEmpty()) {
            ++m_page.imagesRefused;
            appendEscaped(m_page.html, tag.attribute(u"alt"), false);
            return;
        }
        ++m_images;
        ++m_elements;
        writeTag(tag, name);
    }

    // The tag with the attributes we let through, each re-quoted; imageName replaces an image's
    // source. Backgrounds are images too, and count against the same bounds.
    void writeTag(const HtmlTag& tag, const QString& imageName)
    {
        QString& out = m_page.html;
        out += u'<' + tag.name;
        for (const auto& [key, value] : tag.attributes) {
            if (!isPlainName(key) || key.startsWith(u"on") || key == u"src")
                continue;
            QString kept = value;
            if (key == u"background") {
                kept = m_images < m_limits.maxImages && m_image ? m_image(value) : QString();
                if (kept.isEmpty()) {
                    ++m_page.imagesRefused;
                    continue;
                }
                ++m_images;
            } else if (key == u"style") {
                kept = boundedStyleSheet(value, m_limits.maxChars);
            } else if (isLength(key)) {
                kept = capNumber(value, m_limits.maxLength);
            } else if (isSpan(key)) {
                kept = capNumber(value, m_limits.maxSpan);
            }
            out += u' ';
            out += key;
            out += u"=\"";
            appendEscaped(out, kept, true);
            out += u'"';
        }
        if (!imageName.isEmpty()) {
            out += u" src=\"";
            appendEscaped(out, imageName, true);
            out += u'"';
        }
        // Qt takes what follows a <link> for its content, and hides it, unless it is closed there.
        out += tag.name == u"link" ? QStringView(u" />") : QStringView(u">");
    }

    const ImageNamer& m_image;
    const PageLimits& m_limits;
    PreparedPage m_page;
    QList<Open> m_stack;
    int m_keptDepth = 0;
    int m_tableDepth = 0;
    int m_elements = 0;
    int m_cells = 0;
    int m_images = 0;
    int m_skipping = 0;
    QString m_skipName;
};

} // namespace

PreparedPage preparePage(QStringView page, const ImageNamer& image, const PageLimits& limits)
{
    return Rewriter(image, limits).run(page);
}

QString boundedStyleSheet(QStringView css, qsizetype maxChars)
{
    css = css.first(std::min(css.size(), maxChars));
    QString out;
    out.reserve(css.size());
    qsizetype i = 0;
    while (i < css.size()) {
        const QChar c = css[i];
        if (c.isDigit() && c.unicode() < 0x80) {
            qsizetype j = i;
            while (j < css.size() && css[j].isDigit() && css[j].unicode() < 0x80)
                ++j;
            // A run that follows '#' or a letter is part of a colour or a name.
            const bool partOfWord = i > 0 && (css[i - 1] == u'#' || css[i - 1].isLetterOrNumber() ||
                                              css[i - 1] == u'-' || css[i - 1] == u'_');
            if (j - i >= 5 && !partOfWord)
                out += u"9999";
            else
                out += css.mid(i, j - i);
            i = j;
            continue;
        }
        // A style sheet inside a page must not end the <style> element that holds it.
        if (c == u'<')
            out += u"\\3C ";
        else
            out += c;
        ++i;
    }
    return out;
}

QImage decodeBoundedImage(const QByteArray& bytes, qint64 maxPixels)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxImageSide || size.height() > kMaxImageSide ||
        qint64(size.width()) * size.height() > std::min(maxPixels, kMaxImagePixels))
        return {};
    QImage image = reader.read();
    // The header may have said less than the pixels turned out to be.
    if (image.isNull() || image.size() != size)
        return {};
    return image;
}

} // namespace help
