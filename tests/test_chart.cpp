#include "app/mainwindow.h"

#include "form/fonts.h"
#include "form/form.h"

#include <QApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QWheelEvent>

#include <climits>
#include <cmath>
#include <memory>
#include <utility>

namespace {

constexpr QRgb kWhite = 0xFFFFFF, kGrey = 0xE0E0E0, kBlack = 0x000000;
constexpr QRgb kCyan = 0xC0FFFF, kPink = 0xFFC0C0, kGreen = 0xC0FFC0, kYellow = 0xFFFFC0, kOrange = 0xFFC080;

QString hex(QRgb rgb) { return QStringLiteral("#%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper(); }

// The main window as the program shows it, at its designed size.
struct Shown {
    std::unique_ptr<app::MainWindow> window = std::make_unique<app::MainWindow>();
    QWidget* frame = window->form().widget("Frame1");

    Shown()
    {
        window->show();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(window.get());
    }
    // The chart's own controls live in a form of their own, built into the frame.
    [[nodiscard]] form::Form& chart() const
    {
        auto* f = frame->findChild<form::Form*>(QString(), Qt::FindDirectChildrenOnly);
        Q_ASSERT(f);
        return *f;
    }
    // A point given in twips inside the frame, in the window's pixels.
    [[nodiscard]] QPoint at(int x, int y) const
    {
        return frame->mapTo(window.get(), QPoint(form::px(x), form::px(y)));
    }
    [[nodiscard]] QImage image() const
    {
        return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

QRgb colourAt(const QImage& image, QPoint p) { return image.pixel(p) & 0xFFFFFF; }

} // namespace

class ChartTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { form::setUpApplication(*qApp); }

    void cellShowsItsColour_data();
    void cellShowsItsColour();
    void gridStopsAtTheTableEdge();
    void headingsAndNamesAreColouredAndCentred();
    void boxHoldsItsText_data();
    void boxHoldsItsText();
    void boxShowsEveryLineUnclipped_data();
    void boxShowsEveryLineUnclipped();
    void drawnBoxShowsWhatItsEditorShows_data();
    void drawnBoxShowsWhatItsEditorShows();
    void drawnBoxTakesItsFirstUse();
    void resizingLeavesTheChartInPlace_data();
    void resizingLeavesTheChartInPlace();
    void typedTextIsKeptNowhere();
    void tabStopsOnceAtTheChart();
    void arrowKeysWalkTheCells_data();
    void arrowKeysWalkTheCells();
};

namespace {

// Points in twips inside the frame, each where no text lies, and the colour shown there.
struct Sample {
    const char* what;
    int x, y;
    QRgb colour;
};
// clang-format off
const Sample kSamples[] = {
    {"header row grey", 2940, 420, kGrey},
    {"corner cell grey under its diagonal", 600, 900, kGrey},
    {"name column grey, first row", 300, 1020, kGrey},
    {"name column grey, last row", 300, 5100, kGrey},
    {"solute cell white without a fill", 1620, 1620, kWhite},
    {"colour rows 1-3 white", 2940, 1020, kWhite},
    {"copper sulfate colour cyan", 2940, 2820, kCyan},
    {"litmus of acids pink", 4860, 2220, kPink},
    {"litmus of alkalis cyan", 4860, 4020, kCyan},
    {"BTB neutral green", 5820, 1020, kGreen},
    {"BTB acid yellow", 5820, 2220, kYellow},
    {"BTB alkali cyan", 5820, 4020, kCyan},
    {"salt flame yellow", 7980, 1020, kYellow},
    {"copper flame green", 7980, 2820, kGreen},
    {"limewater flame orange", 7980, 4620, kOrange},
    {"smell box yellow", 3540, 4500, kYellow},
    {"copper sulfate residue box cyan", 7860, 3300, kCyan},
    {"empty other-properties box white", 11100, 1620, kWhite},
    // Where a merged cell's inner grid line would run, the fill above it shows.
    {"merged litmus of acids over row line 4", 4860, 2760, kPink},
    {"merged litmus of acids over row line 5", 4860, 3360, kPink},
    {"merged BTB neutral over row line", 5820, 1560, kGreen},
    {"merged no smell over row line", 3540, 2160, kWhite},
    {"merged acid nature over row line", 4260, 2760, kWhite},
    {"merged no flame over row line", 7980, 2160, kWhite},
    {"two-row residue box over row line", 7860, 3960, kWhite},
    // Grid lines and the edges that fall on them.
    {"row line in the solute column", 1620, 1560, kBlack},
    {"row line across the name column", 300, 1560, kBlack},
    {"column line through the header", 1560, 420, kBlack},
    {"header's bottom line", 2940, 960, kBlack},
    {"corner diagonal", 900, 660, kBlack},
    {"edge between two fills on a column line", 4800, 3000, kBlack},
    {"single-row fill's edge on a row line", 2940, 2760, kBlack},
    {"table's right edge", 11160, 420, kBlack},
    {"table's bottom edge", 1620, 5160, kBlack},
};
// clang-format on

} // namespace

void ChartTest::cellShowsItsColour_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QRgb>("colour");
    for (const Sample& s : kSamples)
        QTest::newRow(s.what) << s.x << s.y << s.colour;
}

void ChartTest::cellShowsItsColour()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QRgb, colour);
    const Shown shown;
    QCOMPARE(hex(colourAt(shown.image(), shown.at(x, y))), hex(colour));
}

void ChartTest::gridStopsAtTheTableEdge()
{
    const Shown shown;
    const QImage image = shown.image();
    // Just outside the table's edge, where a grid line ends, the frame's own background shows,
    // the same as between two lines.
    const QRgb outside = colourAt(image, shown.at(2220, 5175));
    QCOMPARE(hex(colourAt(image, shown.at(11175, 3660))), hex(outside));
    for (int x : {1560, 2880, 3480, 4200, 4800, 5760, 6720, 7920, 8880}) {
        QCOMPARE(hex(colourAt(image, shown.at(x, 5160))), hex(kBlack));
        QCOMPARE(hex(colourAt(image, shown.at(x, 5175))), hex(outside));
        QCOMPARE(hex(colourAt(image, shown.at(x, 345))), hex(outside));
    }
    for (int y : {960, 1560, 2160, 2760, 3360, 3960, 4560}) {
        QCOMPARE(hex(colourAt(image, shown.at(11160, y))), hex(kBlack));
        QCOMPARE(hex(colourAt(image, shown.at(11175, y))), hex(outside));
        QCOMPARE(hex(colourAt(image, shown.at(225, y))), hex(outside));
    }
}

void ChartTest::headingsAndNamesAreColouredAndCentred()
{
    const Shown shown;
    const QImage image = shown.image();
    // Smoothed glyphs rarely cover a pixel fully, so each ink pixel is a mix of the text
    // colour and the cell's grey. The area holds ink of the given colour when its strongest
    // ink pixel lies on the line from the grey to that colour, well over halfway.
    auto hasInkOf = [&](QRgb text, int x, int y, int w, int h) {
        const QRect area(shown.at(x, y), shown.at(x + w, y + h));
        const double bg[3] = {224, 224, 224};
        const double t[3] = {double(qRed(text)), double(qGreen(text)), double(qBlue(text))};
        double d[3], dd = 0;
        for (int i = 0; i < 3; ++i)
            d[i] = t[i] - bg[i], dd += d[i] * d[i];
        double best = 0, bestOff = 0;
        for (int py = area.top(); py <= area.bottom(); ++py)
            for (int px = area.left(); px <= area.right(); ++px) {
                const QRgb c = image.pixel(px, py);
                const double v[3] = {qRed(c) - bg[0], qGreen(c) - bg[1], qBlue(c) - bg[2]};
                const double a = (v[0] * d[0] + v[1] * d[1] + v[2] * d[2]) / dd;
                if (a <= best)
                    continue;
                double off = 0;
                for (int i = 0; i < 3; ++i)
                    off += (v[i] - a * d[i]) * (v[i] - a * d[i]);
                best = a, bestOff = std::sqrt(off);
            }
        return best > 0.5 && bestOff < 6;
    };
    QVERIFY(hasInkOf(0x00C000, 1800, 600, 900, 195));  // 溶質（状態）
    QVERIFY(hasInkOf(0x00C000, 6960, 480, 900, 195));  // 加熱して
    QVERIFY(hasInkOf(0x00C000, 9120, 600, 1785, 195)); // その他の性質
    QVERIFY(hasInkOf(0x0000C0, 600, 1200, 540, 195));  // 食塩水
    QVERIFY(hasInkOf(0x0000C0, 360, 3000, 1080, 195)); // 硫酸銅水溶液
    QVERIFY(!hasInkOf(0x00C000, 600, 1200, 540, 195));
    QVERIFY(!hasInkOf(0x000000, 600, 1200, 540, 195));
    QVERIFY(!hasInkOf(0x0000C0, 1800, 600, 900, 195));

    // The last heading is centred in its 1785-twip box: its ink lies evenly about the middle.
    int left = INT_MAX, right = INT_MIN;
    const QPoint from = shown.at(8895, 375), to = shown.at(11145, 945);
    for (int py = from.y(); py <= to.y(); ++py)
        for (int px = from.x(); px <= to.x(); ++px) {
            const QColor c = QColor::fromRgb(image.pixel(px, py));
            if (c.green() > c.red() + 40 && c.green() > c.blue() + 40)
                left = std::min(left, px), right = std::max(right, px);
        }
    QVERIFY(left <= right);
    const double middle = shown.at(9120, 0).x() + form::px(1785) / 2.0;
    QVERIFY2(std::abs((left + right + 1) / 2.0 - middle) <= 1.5,
             qPrintable(QStringLiteral("ink %1..%2, box middle %3").arg(left).arg(right).arg(middle)));
}

void ChartTest::boxHoldsItsText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    QTest::newRow("Text1") << "Text1" << QStringLiteral("鼻をさす\r\nようなに\r\nおい（刺激臭）\r\n");
    QTest::newRow("Text2") << "Text2" << QStringLiteral("白い固体（食塩）が残る。\r\n");
    QTest::newRow("Text3") << "Text3" << QStringLiteral("ねばりけのある\r\n物質が残る。\r\n");
    QTest::newRow("Text4") << "Text4" << QStringLiteral("何も残らない。\r\n");
    QTest::newRow("Text5") << "Text5" << QStringLiteral("青い固体（硫酸銅）が残る。\r\n");
    QTest::newRow("Text6") << "Text6" << QStringLiteral("何も残らない。\r\n");
    QTest::newRow("Text7") << "Text7" << QStringLiteral("白い固体（水酸化カルシウム）が残る。\r\n");
    QTest::newRow("Text8") << "Text8" << QStringLiteral("硝酸銀水溶液を加えると、白くにごる。\r\n");
    QTest::newRow("Text9") << "Text9"
                           << QStringLiteral(
                                  "マグネシウム等、金属を入れると、水素が発生して金属が溶ける。\r\n");
    QTest::newRow("Text10") << "Text10"
                            << QStringLiteral(
                                   "二酸化炭素を通すと、白くにごる。硝酸銀水溶液を加えると褐色。\r\n");
    QTest::newRow("Text11") << "Text11" << QString();
    QTest::newRow("Text12") << "Text12"
                            << QStringLiteral(
                                   "硝酸銀水溶液を加えると淡黄色。加熱すると二酸化炭素が発生。\r\n");
    QTest::newRow("Text13") << "Text13" << QString();
    QTest::newRow("Text14") << "Text14" << QStringLiteral("加熱すると、アンモニアが発\r\n生する。\r\n");
}

void ChartTest::boxHoldsItsText()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    const Shown shown;
    const QByteArray n = name.toLatin1();
    QCOMPARE(shown.chart().text(n.constData()), text);
    auto* box = shown.chart().textArea(n.constData());
    QVERIFY(box);
    QVERIFY(!box->isReadOnly());
    // Each CR LF ends a paragraph of its own, so a text of n lines leaves n + 1 blocks.
    QCOMPARE(box->document()->blockCount(), int(text.count(QStringLiteral("\r\n"))) + 1);
}

void ChartTest::boxShowsEveryLineUnclipped_data()
{
    QTest::addColumn<QString>("name");
    for (const char* n : {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "Text7", "Text8", "Text9",
                          "Text10", "Text12", "Text14"})
        QTest::newRow(n) << QString::fromLatin1(n);
}

void ChartTest::boxShowsEveryLineUnclipped()
{
    QFETCH(QString, name);
    const Shown shown;
    auto* box = shown.chart().textArea(name.toLatin1().constData());
    QVERIFY(box);
    // Grown by three lines' height, the box shows whatever its designed height cut off: a
    // line that did not fit or the lower part of a glyph. Below the designed height's last
    // pixel row inside the border, the grown box must show nothing but its colour.
    const int height = box->height();
    box->resize(box->width(), height + 3 * box->fontMetrics().lineSpacing());
    const QImage grown = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb back = box->palette().color(QPalette::Base).rgb() & 0xFFFFFF;
    for (int y = height - 1; y < grown.height() - 1; ++y)
        for (int x = 1; x < grown.width() - 1; ++x)
            QVERIFY2(colourAt(grown, {x, y}) == back,
                     qPrintable(QStringLiteral("ink at %1, %2").arg(x).arg(y)));
}

void ChartTest::drawnBoxShowsWhatItsEditorShows_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("grown");
    for (int i = 1; i <= 14; ++i) {
        const QString n = QStringLiteral("Text%1").arg(i);
        QTest::newRow(qPrintable(n)) << n << 0;
        // Taller, so that the lines below the designed height show too.
        QTest::newRow(qPrintable(n + QStringLiteral(" grown"))) << n << 3;
    }
}

// Until first used, a box draws its text itself; building its editor changes no pixel.
void ChartTest::drawnBoxShowsWhatItsEditorShows()
{
    QFETCH(QString, name);
    QFETCH(int, grown);
    const Shown shown;
    const QByteArray n = name.toLatin1();
    QWidget* box = shown.chart().widget(n.constData());
    QVERIFY(box);
    QVERIFY(!qobject_cast<QPlainTextEdit*>(box));
    QVERIFY(!box->focusProxy()); // no editor yet
    box->resize(box->width(), box->height() + grown * box->fontMetrics().lineSpacing());
    const QImage drawn = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QPlainTextEdit* editor = shown.chart().textArea(n.constData());
    QVERIFY(editor);
    QCOMPARE(box->focusProxy(), editor);
    QCOMPARE(editor->geometry(), box->rect());
    const QImage edited = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(drawn.size(), edited.size());
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (drawn.pixel(x, y) != edited.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("%1, %2: drawn %3, editor %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(hex(drawn.pixel(x, y)), hex(edited.pixel(x, y)))));
}

// The first use reaches the editor as if it had always been there: a click puts the caret where
// it lands, a turn of the wheel scrolls; over the text the pointer is an I-beam from the start.
void ChartTest::drawnBoxTakesItsFirstUse()
{
    const Shown shown;
    shown.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shown.window.get()));
    QWidget* clicked = shown.chart().widget("Text2");
    const QPoint inText(30, 6); // in the first line, past its first characters
    QTest::mouseMove(clicked, inText);
    QTRY_COMPARE(clicked->cursor().shape(), Qt::IBeamCursor);
    QTest::mouseMove(clicked, QPoint(0, 20)); // on the border
    QTRY_COMPARE(clicked->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(clicked, Qt::LeftButton, {}, inText);
    auto* editor = qobject_cast<QPlainTextEdit*>(clicked->focusProxy());
    QVERIFY(editor);
    QVERIFY(editor->hasFocus());
    const int wanted = editor->cursorForPosition(editor->viewport()->mapFrom(clicked, inText)).position();
    QVERIFY(wanted > 0);
    QCOMPARE(editor->textCursor().position(), wanted);

    // Text7's fourth line lies below its height: the wheel brings it up.
    QWidget* wheeled = shown.chart().widget("Text7");
    const QPoint centre = wheeled->rect().center();
    QWheelEvent down(centre, wheeled->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(wheeled, &down);
    auto* scrolled = qobject_cast<QPlainTextEdit*>(wheeled->focusProxy());
    QVERIFY(scrolled);
    QVERIFY(scrolled->verticalScrollBar()->value() > 0);
    QVERIFY(!scrolled->hasFocus()); // a wheel scrolls, it does not take the focus

    // Tab goes on from the editor as from the box: out of the chart to the first button, and
    // Shift+Tab back to the chart.
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Command8"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), shown.frame);
}

void ChartTest::resizingLeavesTheChartInPlace_data()
{
    QTest::addColumn<int>("dw");
    QTest::addColumn<int>("dh");
    QTest::newRow("wider and taller") << 300 << 200;
    QTest::newRow("narrower and shorter") << -20 << -20;
}

void ChartTest::resizingLeavesTheChartInPlace()
{
    QFETCH(int, dw);
    QFETCH(int, dh);
    const Shown shown;
    // The window pixels of the samples, taken at the designed size.
    QList<QPoint> points;
    for (const Sample& s : kSamples)
        points << shown.at(s.x, s.y);
    const QSize designed = shown.window->size();
    shown.window->resize(designed + QSize(dw, dh));
    QTRY_COMPARE(shown.window->size(), designed + QSize(dw, dh));
    const QImage resized = shown.image();
    for (qsizetype i = 0; i < points.size(); ++i)
        QVERIFY2(colourAt(resized, points[i]) == kSamples[i].colour,
                 qPrintable(QStringLiteral("%1 shows %2")
                                .arg(QLatin1String(kSamples[i].what), hex(colourAt(resized, points[i])))));
}

void ChartTest::typedTextIsKeptNowhere()
{
    {
        const Shown shown;
        for (const char* n : {"Text11", "Text2"}) {
            QWidget* box = shown.chart().widget(n);
            box->setFocus();
            QTest::keyClicks(box, QStringLiteral("memo"));
        }
        QVERIFY(shown.chart().text("Text11").contains(QLatin1String("memo")));
        QVERIFY(shown.chart().text("Text2").contains(QLatin1String("memo")));
    }
    const Shown again;
    QCOMPARE(again.chart().text("Text11"), QString());
    QCOMPARE(again.chart().text("Text2"), QStringLiteral("白い固体（食塩）が残る。\r\n"));
}

// The chart is one Tab stop: its cells are walked with the arrow keys, and one Tab leaves it.
void ChartTest::tabStopsOnceAtTheChart()
{
    const Shown shown;
    shown.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shown.window.get()));
    shown.window->form().widget("Command8")->setFocus();
    QStringList visited;
    for (int i = 0; i < 3; ++i) {
        visited << QApplication::focusWidget()->objectName();
        if (i == 2) // arrows inside do not leave it
            for (auto k : {Qt::Key_Right, Qt::Key_Down, Qt::Key_End, Qt::Key_Home, Qt::Key_Left, Qt::Key_Up})
                QTest::keyClick(QApplication::focusWidget(), k);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    visited << QApplication::focusWidget()->objectName();
    QCOMPARE(visited, (QStringList{"Command8", "Command1", "Frame1", "Command8"}));
}

// The arrow keys go cell by cell, a merged cell once, Home/End and Ctrl+Home/End as a table
// view has them; the dotted mark sits on the cell while the chart has the focus.
void ChartTest::arrowKeysWalkTheCells_data()
{
    QTest::addColumn<QList<int>>("keys"); // key, modifiers, key, modifiers...
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    const int none = Qt::NoModifier, ctrl = Qt::ControlModifier;
    // Column 0 is the solution's name, the first cell of each row.
    QTest::newRow("starts at the first name") << QList<int>{} << 1 << 0;
    QTest::newRow("right") << QList<int>{Qt::Key_Right, none} << 1 << 1;
    QTest::newRow("left stops at the edge") << QList<int>{Qt::Key_Left, none} << 1 << 0;
    QTest::newRow("down the names") << QList<int>{Qt::Key_Down, none, Qt::Key_Down, none} << 3 << 0;
    QTest::newRow("down past the merged colour cell")
        << QList<int>{Qt::Key_Right, none, Qt::Key_Right, none, Qt::Key_Down, none} << 4 << 2;
    QTest::newRow("up onto the merged cell")
        << QList<int>{Qt::Key_Right, none, Qt::Key_Right, none, Qt::Key_Down, none, Qt::Key_Up, none} << 3
        << 2;
    QTest::newRow("end of the row") << QList<int>{Qt::Key_End, none} << 1 << 9;
    QTest::newRow("home of the row: the name") << QList<int>{Qt::Key_End, none, Qt::Key_Home, none} << 1 << 0;
    QTest::newRow("ctrl+end: the last cell") << QList<int>{Qt::Key_End, ctrl} << 7 << 9;
    QTest::newRow("ctrl+home: the first") << QList<int>{Qt::Key_End, ctrl, Qt::Key_Home, ctrl} << 1 << 0;
    QTest::newRow("down stops at the last row")
        << QList<int>{Qt::Key_End, ctrl, Qt::Key_Down, none} << 7 << 9;
}

void ChartTest::arrowKeysWalkTheCells()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, row);
    QFETCH(int, column);
    const Shown shown;
    shown.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shown.window.get()));
    QWidget* frame = shown.window->form().widget("Frame1");
    frame->setFocus();
    QTRY_VERIFY(frame->hasFocus());
    for (qsizetype i = 0; i + 1 < keys.size(); i += 2)
        QTest::keyClick(frame, Qt::Key(keys[i]), Qt::KeyboardModifiers(keys[i + 1]));
    QVERIFY(frame->hasFocus());
    QCOMPARE(frame->property("chartRow").toInt(), row);
    QCOMPARE(frame->property("chartColumn").toInt(), column);
    auto* mark = frame->findChild<QWidget*>(QStringLiteral("chartFocusMark"));
    QVERIFY(mark && mark->isVisible());
    shown.window->form().widget("Command8")->setFocus();
    QVERIFY(!mark->isVisible());
}

QTEST_MAIN(ChartTest)
#include "test_chart.moc"
