#include "boxes.h"

#include "form/form.h"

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

namespace teacher {
namespace {

using form::textBox;

constexpr int kWhite = 0xFFFFFF;
constexpr int kWindowWidth = 11730, kWindowHeight = 7185; // both study windows

// The practice window (mondai1): captions beside the rows, the name, the values.
constexpr form::Control practiceCaption(const char* name, int y, int h = 255)
{
    return textBox(name, 2280, y, 2295, h).readOnly().right().back(kWhite).font(12);
}
constexpr form::Control practiceValue(const char* name, int y)
{
    return textBox(name, 5520, y, 5895, 255).readOnly().back(kWhite).font(12);
}
// The quiz (mondai2): a caption above each card's value.
constexpr form::Control quizCaption(const char* name, int x, int y)
{
    return textBox(name, x, y, 2295, 255).readOnly().back(kWhite).font(12);
}
constexpr form::Control quizValue(const char* name, int x, int y)
{
    return textBox(name, x, y, 2295, 855).readOnly().multiLine().back(kWhite).font(12);
}

constexpr int kPracticeRowY[] = {960, 1680, 2160, 2640, 3120, 3600, 4080, 4560, 5040, 5520};
constexpr int kQuizCardX[] = {360, 3240, 6120, 9000, 360, 3240, 6120, 9000};

constexpr const char* kPracticeCaptions[] = {"Textd1", "Textd2", "Textd3", "Textd4", "Textd5",
                                             "Textd6", "Textd7", "Textd8", "Textd9", "Textd10"};
constexpr const char* kPracticeValues[] = {"Text1", "Text2", "Text3", "Text4", "Text5",
                                           "Text6", "Text7", "Text8", "Text9", "Text10"};

form::Control practiceCaptionOf(int field)
{
    const char* name = kPracticeCaptions[field - 1];
    return field == 10 ? practiceCaption(name, 5520, 855) : practiceCaption(name, kPracticeRowY[field - 1]);
}

form::Control practiceValueOf(int field)
{
    const char* name = kPracticeValues[field - 1];
    switch (field) {
    case 1:
        return textBox(name, 4680, 960, 6735, 255).readOnly().back(0xC0FFC0).font(12);
    case 6:
        return practiceValue(name, 3600).multiLine();
    case 10:
        return textBox(name, 5520, 5520, 5895, 855).readOnly().multiLine().vscroll().back(kWhite).font(12);
    default:
        return practiceValue(name, kPracticeRowY[field - 1]);
    }
}

// Quiz cells 2 to 9: two rows of four cards.
form::Control quizCaptionOf(int field)
{
    return quizCaption(kPracticeCaptions[field - 1], kQuizCardX[field - 2], field <= 5 ? 1080 : 3360);
}
form::Control quizValueOf(int field)
{
    return quizValue(kPracticeValues[field - 1], kQuizCardX[field - 2], field <= 5 ? 1440 : 3720);
}

} // namespace

std::vector<Box> boxesFor(int record, int field)
{
    std::vector<Box> boxes;
    if (field < 1 || field > 10)
        return boxes;
    if (record == 1) {
        boxes.push_back(
            {"mondai1", kPracticeCaptions[field - 1], "暗記練習の見出し", practiceCaptionOf(field)});
        // The quiz's answer row is never seen, so only its cards' captions count.
        if (field >= 2 && field <= 9)
            boxes.push_back(
                {"mondai2", kPracticeCaptions[field - 1], "クイズのカードの見出し", quizCaptionOf(field)});
    } else if (record >= 2 && record <= 8) {
        boxes.push_back({"mondai1", kPracticeValues[field - 1], "暗記練習の欄", practiceValueOf(field)});
        if (field >= 2 && field <= 9)
            boxes.push_back({"mondai2", kPracticeValues[field - 1], "クイズのカード", quizValueOf(field)});
    }
    return boxes;
}

std::vector<Box> allBoxes()
{
    std::vector<Box> all;
    for (int record : {1, 2})
        for (int field = 1; field <= 10; ++field)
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
        b->table[0].name = "box";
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

} // namespace teacher
