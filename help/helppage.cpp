#include "helppage.h"

#include "htmltags.h"

#include <QBuffer>
#include <QImageReader>
#include <QList>

#include <algorithm>
#include <array>
#include <cmath>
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

// A length attribute as Qt reads it (a number, or a number and '%'), held to at most `cap` and
// written out plainly; empty when Qt would read no length from it, so that it can be left out.
QString boundedLength(const QString& value, int cap)
{
    QStringView number = QStringView(value).trimmed();
    const bool percent = number.endsWith(u'%');
    if (percent)
        number.chop(1);
    bool ok = false;
    const double read = number.toDouble(&ok);
    if (!ok || std::isnan(read))
        return {};
    const double held = std::clamp(read, 0.0, double(percent ? std::min(cap, 100) : cap));
    QString written = QString::number(held, 'f', 0);
    if (percent)
        written += u'%';
    return written;
}

// A colspan or rowspan as Qt reads it: a whole number, at least 1, here at most `cap`.
int boundedSpan(const QString& value, int cap)
{
    bool ok = false;
    const int read = value.trimmed().toInt(&ok);
    return ok ? std::clamp(read, 1, cap) : 1;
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

constexpr qsizetype kMaxOpen = 256;

// The parts of a table are bounded by its structure (one row and one cell open at a time), so
// only the table itself counts towards the depth.
bool countsDepth(QStringView name, Kind kind) { return kind != Kind::TablePart || name == u"table"; }

struct Open {
    QString name;
    Kind kind;
    bool kept; // written out; a flattened element is on the stack only to match its end tag
};

// The grid Qt makes of one table, followed the way Qt builds it: each row starts at column 0,
// and a cell goes to the first column no cell of a row above still spans down into.
struct Grid {
    struct Span {
        int row = 0;
        int rows = 1;
        int columns = 1;
    };
    QList<Span> byColumn; // the cell that took each column last
    int rows = 0;         // rows begun
    int columns = 0;      // the widest row so far
    int taken = 0;        // columns taken in the current row
};

// No real page needs an unbroken run this long; a zero-width space after it lets Qt break there.
constexpr QChar kBreak(0x200B);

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
            m_page.html += boundedStyleSheet(t, m_limits.maxChars, m_limits);
        else
            appendWords(t, false);
    }

    // Text out as written (or escaped, for text taken from an attribute), with a break
    // opportunity wherever a run goes past maxWordLength characters. Spaces are no sure break
    // (none follows an opening bracket and its spaces), so the run counts them too; the break
    // goes in just after the run's last space where there is one, where a line may end anyway.
    void appendWords(QStringView text, bool escapeAll)
    {
        QString& out = m_page.html;
        for (const QChar c : text) {
            if (c == u'<')
                out += u"&lt;";
            else if (escapeAll && c == u'&')
                out += u"&amp;";
            else if (escapeAll && c == u'>')
                out += u"&gt;";
            else
                out += c;
            if (c == kBreak) {
                endRun();
                continue;
            }
            // Not inside an entity reference, which would then show as written.
            if (!escapeAll && c == u'&')
                m_inEntity = 0;
            else if (m_inEntity >= 0 && (c.isLetterOrNumber() || c == u'#') && m_inEntity < kEntityLookahead)
                ++m_inEntity;
            else
                m_inEntity = -1;
            if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
                m_afterSpace = out.size();
                m_sinceSpace = 0;
            } else {
                ++m_sinceSpace;
            }
            if (++m_run < m_limits.maxWordLength || m_inEntity >= 0)
                continue;
            if (m_afterSpace >= 0 && out.size() - m_afterSpace <= 4 * m_limits.maxWordLength) {
                out.insert(m_afterSpace, kBreak);
                m_run = m_sinceSpace;
                m_afterSpace = -1;
            } else {
                out += kBreak;
                endRun();
            }
        }
    }

    // A line break, a new cell or the end of a table: Qt lays out what follows on a line of its
    // own. Other blocks are no sure end: Qt runs the text of an empty one into the next.
    void endRun()
    {
        m_run = 0;
        m_sinceSpace = 0;
        m_afterSpace = -1;
        m_inEntity = -1;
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
            if (top.name == u"table") {
                --m_tableDepth;
                m_grids.removeLast();
            }
            m_page.html += u"</";
            m_page.html += top.name;
            m_page.html += u'>';
            if (top.name == u"table")
                endRun();
        } else if ((top.name == u"tr" || top.kind == Kind::Block) && m_elements < m_limits.maxElements) {
            ++m_elements;
            m_page.html += u"<br>"; // flattened rows and blocks still end a line
            endRun();
        } else {
            appendWords(u" ", false); // and flattened cells stay apart, a space that counts in a run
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

    // Where Qt would move a table part, caption or list term to (its parent must be the right
    // element), it would leave its tree unlike ours, and an end tag could then close an outer
    // element of the name. Each of them is therefore written only where Qt keeps it: the
    // elements open inside its table are ended first, and one that has no place is flattened.
    [[nodiscard]] bool placeTablePart(const QString& name)
    {
        const qsizetype table = find(u"table", {});
        if (table < 0 || !m_stack[table].kept || m_tablesEnded)
            return false;
        if (name == u"thead" || name == u"tbody" || name == u"tfoot") {
            popTo(table + 1);
        } else if (name == u"tr") {
            const qsizetype section = std::max(
                {find(u"thead", {u"table"}), find(u"tbody", {u"table"}), find(u"tfoot", {u"table"})});
            popTo(std::max(table, section) + 1);
        } else {
            qsizetype row = find(u"tr", {u"table"});
            if (row < 0) {
                // A cell outside a row gets one, or Qt would give it to a row of a table outside.
                HtmlTag implied;
                implied.name = QStringLiteral("tr");
                const Grid::Span cell = m_cellSpan;
                open(implied, Kind::TablePart);
                m_cellSpan = cell;
                row = find(u"tr", {u"table"});
                if (row < 0 || !m_stack[row].kept)
                    return false;
            }
            popTo(row + 1);
        }
        return takeGrid(name);
    }

    // Counts a row or a cell into its table's grid, as long as all grids of the page stay within
    // maxGridCells; past that the tables end.
    [[nodiscard]] bool takeGrid(const QString& name)
    {
        if (m_grids.isEmpty())
            return false;
        Grid& grid = m_grids.back();
        qint64 growth = 0;
        if (name == u"tr") {
            growth = grid.columns;
        } else if (name == u"td" || name == u"th") {
            int column = grid.taken;
            while (column < grid.byColumn.size()) {
                const Grid::Span& above = grid.byColumn[column];
                if (above.row + above.rows <= grid.rows - 1)
                    break;
                column += above.columns;
            }
            const int wide = std::max(grid.columns, column + m_cellSpan.columns);
            growth = qint64(grid.rows) * (wide - grid.columns);
            if (m_gridCells + growth > m_limits.maxGridCells) {
                endTables();
                return false;
            }
            grid.byColumn.resize(std::max<qsizetype>(grid.byColumn.size(), column + m_cellSpan.columns));
            for (int i = column; i < column + m_cellSpan.columns; ++i)
                grid.byColumn[i] = {grid.rows - 1, m_cellSpan.rows, m_cellSpan.columns};
            grid.taken = column + m_cellSpan.columns;
            grid.columns = wide;
            m_gridCells += growth;
            return true;
        } else {
            return true; // a section takes no place of its own
        }
        if (m_gridCells + growth > m_limits.maxGridCells) {
            endTables();
            return false;
        }
        ++grid.rows;
        grid.taken = 0;
        m_gridCells += growth;
        return true;
    }

    // Laying out tables costs Qt more than anything else on a page: past a bound, the tables
    // still open end here, and every table part that follows is flattened.
    void endTables()
    {
        m_tablesEnded = true;
        for (qsizetype i = 0; i < m_stack.size(); ++i) {
            if (m_stack[i].kept && m_stack[i].name == u"table") {
                popTo(i);
                break;
            }
        }
    }

    void open(const HtmlTag& tag, Kind kind)
    {
        closeImplied(tag.name, kind);
        bool keep;
        if (tag.name == u"table") {
            // A table needs a row and a cell inside it; all three must fit.
            keep = !m_tablesEnded && m_tableDepth < m_limits.maxTableDepth && m_cells < m_limits.maxCells &&
                   roomFor(3);
        } else if (kind == Kind::TablePart) {
            const bool cell = tag.name == u"td" || tag.name == u"th";
            if (cell && m_cells >= m_limits.maxCells)
                endTables();
            m_cellSpan = {0, cell ? boundedSpan(tag.attribute(u"rowspan"), m_limits.maxSpan) : 1,
                          cell ? boundedSpan(tag.attribute(u"colspan"), m_limits.maxSpan) : 1};
            // A part of a table is kept only inside a kept table: flattened tables are flat all
            // through. Parts are within the room the table took.
            keep = m_elements < m_limits.maxElements && placeTablePart(tag.name);
            m_cells += keep && cell ? 1 : 0;
        } else if (tag.name == u"caption") {
            keep = !m_stack.isEmpty() && m_stack.back().kept && m_stack.back().name == u"table" && roomFor(1);
        } else if (tag.name == u"dt" || tag.name == u"dd") {
            const bool inList =
                !m_stack.isEmpty() && m_stack.back().kept &&
                (m_stack.back().name == u"dl" || (tag.name == u"dd" && m_stack.back().name == u"dt"));
            keep = inList && roomFor(1);
        } else if (tag.name == u"body") {
            // Qt puts a body never inside the head; a head left open ends here.
            popTo(find(u"head", {}));
            keep = roomFor(1);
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
        if (tag.name == u"table") {
            ++m_tableDepth;
            m_grids.append(Grid());
        }
        ++m_elements;
        writeTag(tag, {});
        if (tag.name == u"td" || tag.name == u"th")
            endRun();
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
                appendWords(u"\n", false);
            return;
        }
        ++m_elements;
        writeTag(tag, {});
        if (tag.name == u"br")
            endRun();
    }

    void image(const HtmlTag& tag)
    {
        QString name;
        if (m_images < m_limits.maxImages && m_elements < m_limits.maxElements)
            name = m_image ? m_image(tag.attribute(u"src")) : QString();
        if (name.isEmpty()) {
            ++m_page.imagesRefused;
            appendWords(tag.attribute(u"alt"), true);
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
            if (!isPlainName(key) || key.startsWith(u"on") || key == u"src" || isSpan(key))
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
                kept = boundedStyleSheet(value, m_limits.maxChars, m_limits);
            } else if (isLength(key)) {
                kept = boundedLength(value, m_limits.maxLength);
                if (kept.isEmpty())
                    continue;
            }
            out += u' ';
            out += key;
            out += u"=\"";
            appendEscaped(out, kept, true);
            out += u'"';
        }
        // A cell's spans as Qt reads them and as its grid was counted.
        if (tag.name == u"td" || tag.name == u"th") {
            if (m_cellSpan.rows > 1)
                out += QStringLiteral(" rowspan=\"%1\"").arg(m_cellSpan.rows);
            if (m_cellSpan.columns > 1)
                out += QStringLiteral(" colspan=\"%1\"").arg(m_cellSpan.columns);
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
    QList<Grid> m_grids; // of the kept tables open, innermost last
    qint64 m_gridCells = 0;
    bool m_tablesEnded = false;
    Grid::Span m_cellSpan;       // of the cell being opened
    int m_run = 0;               // characters since the last sure break
    int m_sinceSpace = 0;        // of those, since the last space
    qsizetype m_afterSpace = -1; // where in the page the run's last space ends
    int m_inEntity = -1;         // characters since an '&' that may begin an entity reference
};

} // namespace

PreparedPage preparePage(QStringView page, const ImageNamer& image, const PageLimits& limits)
{
    return Rewriter(image, limits).run(page);
}

namespace {

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// What a name, a colour after '#' or a unit in a style sheet is made of; a backslash begins an
// escape.
bool isNameChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || isAsciiDigit(c) || c == u'-' ||
           c == u'_' || c == u'\\' || c.unicode() >= 0x80;
}

bool startsNumber(QStringView css, qsizetype i)
{
    return i < css.size() &&
           (isAsciiDigit(css[i]) || (css[i] == u'.' && i + 1 < css.size() && isAsciiDigit(css[i + 1])));
}

QString plainNumber(double value)
{
    QString text = QString::number(value, 'f', 3);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

} // namespace

QString boundedStyleSheet(QStringView css, qsizetype maxChars, const PageLimits& limits)
{
    css = css.first(std::min(css.size(), maxChars));
    QString out;
    out.reserve(css.size());
    QString property; // of the declaration the scan is in; empty between declarations
    QString name;     // the last name read, which a ':' makes the property
    const qsizetype n = css.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = css[i];
        if (c == u'/' && i + 1 < n && css[i + 1] == u'*') {
            const qsizetype end = css.indexOf(u"*/", i + 2);
            i = end < 0 ? n : end + 2;
            out += u' '; // a comment is no text for the document
            continue;
        }
        const bool sign = (c == u'-' || c == u'+') && startsNumber(css, i + 1);
        if (sign || startsNumber(css, i)) {
            // A number and its unit, written plainly: Qt reads an exponent too ("1e9pt").
            qsizetype j = sign ? i + 1 : i;
            while (j < n && isAsciiDigit(css[j]))
                ++j;
            if (j < n && css[j] == u'.') {
                ++j;
                while (j < n && isAsciiDigit(css[j]))
                    ++j;
            }
            if (j < n && (css[j] == u'e' || css[j] == u'E')) {
                qsizetype k = j + 1;
                if (k < n && (css[k] == u'+' || css[k] == u'-'))
                    ++k;
                if (k < n && isAsciiDigit(css[k])) {
                    j = k;
                    while (j < n && isAsciiDigit(css[j]))
                        ++j;
                }
            }
            qsizetype u = j;
            while (u < n && ((css[u] >= u'a' && css[u] <= u'z') || (css[u] >= u'A' && css[u] <= u'Z') ||
                             css[u] == u'%'))
                ++u;
            const QStringView unit = css.mid(j, u - j);
            // A font's size, and anything in a property whose name hides behind an escape.
            const bool font = property == u"font" || property == u"font-size" || property.contains(u'\\');
            const double cap = !font                                           ? double(limits.maxLength)
                               : unit.compare(u"pt", Qt::CaseInsensitive) == 0 ? limits.maxFontPixels * 0.75
                                                                               : double(limits.maxFontPixels);
            bool ok = false;
            double value = css.mid(i, j - i).toDouble(&ok);
            if (!ok || std::isnan(value))
                value = 0;
            out += plainNumber(std::clamp(value, -cap, cap));
            out += unit;
            name.clear();
            i = u;
            continue;
        }
        if (isNameChar(c) || c == u'#') {
            qsizetype j = i + 1;
            while (j < n && isNameChar(css[j]))
                j += css[j] == u'\\' && j + 1 < n ? 2 : 1;
            for (const QChar part : css.mid(i, j - i)) {
                // A style sheet inside a page must not end the <style> element that holds it.
                if (part == u'<')
                    out += u"\\3C ";
                else
                    out += part;
            }
            name = css.mid(i, j - i).toString().toLower();
            i = j;
            continue;
        }
        if (c == u':' && property.isEmpty())
            property = name;
        else if (c == u';' || c == u'{' || c == u'}')
            property.clear();
        if (!c.isSpace())
            name.clear();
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
