#include "boxes.h"

#include "data/study.h"
#include "form/form.h"
#include "layouts/mondai1.h"
#include "layouts/mondai2.h"

#include <QAbstractTextDocumentLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>
#include <array>
#include <utility>

namespace teacher {
namespace {

// Both study windows are of one size.
static_assert(layouts::mondai1::kWindow.width == layouts::mondai2::kWindowSpec.width &&
              layouts::mondai1::kWindow.height == layouts::mondai2::kWindowSpec.height);
constexpr int kWindowWidth = layouts::mondai1::kWindow.width,
              kWindowHeight = layouts::mondai1::kWindow.height;

// A box and its line of its window's table, found by the checked name's place there.
Box practiceBox(layouts::mondai1::Name name, const char* where)
{
    return {"mondai1", name.text(), where, layouts::mondai1::kControls[name.index()]};
}
Box quizBox(layouts::mondai2::Name name, const char* where)
{
    return {"mondai2", name.text(), where, layouts::mondai2::kControls[name.index()]};
}

} // namespace

std::vector<Box> boxesFor(int record, int field)
{
    using layouts::mondai1::kRows;
    using layouts::mondai2::kCaptions;
    using layouts::mondai2::kValues;
    std::vector<Box> boxes;
    if (field < 1 || field > data::kPracticeFields)
        return boxes;
    // The quiz's answer row is never seen, so only its cards count.
    const bool onACard = data::isHintField(field);
    if (record == data::kHeadingRecord) {
        boxes.push_back(practiceBox(kRows[field - 1].caption, "暗記練習の見出し"));
        if (onACard)
            boxes.push_back(quizBox(kCaptions[field - 1], "クイズのカードの見出し"));
    } else if (data::isSolutionRecord(record)) {
        boxes.push_back(practiceBox(kRows[field - 1].value, "暗記練習の欄"));
        if (onACard)
            boxes.push_back(quizBox(kValues[field - 1], "クイズのカード"));
    }
    return boxes;
}

std::vector<Box> allBoxes()
{
    std::vector<Box> all;
    for (int record : {data::kHeadingRecord, data::kFirstSolutionRecord})
        for (int field = 1; field <= data::kPracticeFields; ++field)
            for (const Box& b : boxesFor(record, field))
                all.push_back(b);
    return all;
}

// One form per kind of box, each on a window of the study windows' size that is shown to the
// toolkit but never put on the screen, so that its boxes lay out their text as on screen.
struct BoxMeter::Impl {
    struct Built {
        std::unique_ptr<QWidget> window;
        form::Form* form = nullptr;
        std::array<form::Control, 1> table;
    };
    std::vector<std::unique_ptr<Built>> built;

    Built& buildFor(const form::Control& control)
    {
        for (const auto& b : built) {
            const form::Control& c = b->table[0];
            if (c.w == control.w && c.h == control.h && c.points == control.points &&
                c.isMultiLine == control.isMultiLine && c.hasVScroll == control.hasVScroll &&
                c.hasBorder == control.hasBorder)
                return *b;
        }
        auto b = std::make_unique<Built>();
        b->table[0] = control;
        form::putTableText(b->table[0].name, "box");
        b->window = std::make_unique<QWidget>();
        b->window->resize(form::px(kWindowWidth), form::px(kWindowHeight));
        b->form = new form::Form(b->window.get(), b->table);
        b->window->setAttribute(Qt::WA_DontShowOnScreen);
        b->window->show();
        built.push_back(std::move(b));
        return *built.back();
    }
};

BoxMeter::BoxMeter() : m_impl(std::make_unique<Impl>()) {}
BoxMeter::~BoxMeter() = default;

namespace {

// Code points in text, which a box shows at least a pixel apart when it shows them whole.
qsizetype characters(QStringView text)
{
    return text.size() - std::count_if(text.begin(), text.end(), [](QChar c) { return c.isLowSurrogate(); });
}

// The first `count` UTF-16 units of text, not ending in half a surrogate pair.
QStringView head(QStringView text, qsizetype count)
{
    if (count >= text.size())
        return text;
    if (count > 0 && text.at(count - 1).isHighSurrogate())
        ++count;
    return text.first(count);
}

} // namespace

namespace {

bool fitsLines(form::Form& form, QPlainTextEdit* area, const QString& text)
{
    form.setText("box", text);
    // A box shows as many lines as fit in its height, and at least its first line: a row box
    // one line high may clip the foot of its line, as the windows are laid out.
    const QTextDocument* doc = area->document();
    int lines = 0;
    qreal pitch = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        doc->documentLayout()->blockBoundingRect(block); // lays the block out
        const QTextLayout* layout = block.layout();
        lines += std::max(1, layout->lineCount());
        if (layout->lineCount() > 0)
            pitch = std::max(pitch, layout->lineAt(0).height());
    }
    const int room = pitch > 0 ? std::max(1, int(area->viewport()->height() / pitch)) : 1;
    return lines <= room;
}

} // namespace

Fit BoxMeter::measure(const Box& box, const QString& text)
{
    Impl::Built& b = m_impl->buildFor(box.layout);
    QWidget* w = b.form->widget("box");
    const Fit over = box.layout.hasVScroll ? Fit::Scrolls : Fit::Cut;
    // Every character a pupil can see takes a pixel or more, so a text with more characters
    // than its box has pixels along its lines cannot show whole, and is not laid out at all:
    // laying out one long unbroken word costs Qt more than its length.
    const QRect inside = w->contentsRect();
    const int lineHeight = std::max(1, w->fontMetrics().height());
    // A one-line box is measured with its font and margins; only a multi-line box needs the text.
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
            return Fit::LineHidden;
        if (characters(text) > inside.width())
            return Fit::Cut;
        m_laidOut += text.size();
        // QLineEdit keeps two pixels free on each side inside its text margins, and scrolls its
        // text once the text, one pixel and the cursor do not fit in what is left.
        const QMargins margins = line->textMargins();
        const int cursor = line->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, line);
        const int room = inside.width() - margins.left() - margins.right() - 4;
        const int needed = line->fontMetrics().horizontalAdvance(text) + 1 + cursor;
        return needed <= room ? Fit::Whole : Fit::Cut;
    }
    auto* area = qobject_cast<QPlainTextEdit*>(w);
    if (!area)
        return Fit::Whole;
    if (characters(text) > qint64(inside.width()) * (inside.height() / lineHeight + 1))
        return over;
    // Laid out from a short start, twice as long each time: a start that already needs more
    // lines than the box shows settles it, so a long text that does not fit costs little more
    // than what the box holds.
    for (qsizetype count = 64;; count *= 2) {
        const QStringView part = head(text, count);
        m_laidOut += part.size();
        if (!fitsLines(*b.form, area, part.toString()))
            return over;
        if (part.size() == text.size())
            return Fit::Whole;
    }
}

std::optional<Fit> FitMemo::known(const Box& box, const QString& text)
{
    Key key{box.window, box.control, text};
    if (const auto now = m_now.constFind(key); now != m_now.cend())
        return *now;
    const auto last = m_last.constFind(key);
    if (last == m_last.cend())
        return std::nullopt;
    const Fit fit = *last;
    m_now.insert(std::move(key), fit);
    return fit;
}

void FitMemo::keep(const Box& box, const QString& text, Fit fit)
{
    m_now.insert({box.window, box.control, text}, fit);
}
void FitMemo::endCheck() { m_last = std::exchange(m_now, {}); }

size_t qHash(const FitMemo::Key& key, size_t seed) noexcept
{
    // The names are the boxes' own static strings, so their addresses tell boxes apart.
    return qHashMulti(seed, static_cast<const void*>(key.window), static_cast<const void*>(key.control),
                      key.text);
}

} // namespace teacher
