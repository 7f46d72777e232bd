#include "form/fonts.h"
#include "form/form.h"
#include "form/formwindow.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

using namespace form;

namespace {

// A small window in the shape of the study windows: a cover over two buttons, a mask over
// a value box, a half-covered button, a label and a line that cover nothing.
const form::WindowSpec kWindow{.name = "probe",
                               .caption = "probe",
                               .width = 6000,
                               .height = 3000,
                               .background = 0xC0C0FF,
                               .border = form::Border::FixedDialog};
// clang-format off
const Control kTable[] = {
    textBox("cover", 0, 0, 3000, 1500, "cover").readOnly().centre(),
    textBox("mask", 3000, 0, 1500, 375).back(0xE0E0E0),
    label("Label1", 0, 1500, 3000, 300, "a label over buttons covers nothing"),
    line("Line1", 0, 1600, 6000, 1600).width(3),
    button("under1", 300, 300, 1200, 375, "一"),
    button("under2", 1500, 300, 1200, 375, "二"),
    button("half", 2400, 900, 1200, 375, "半分"),
    button("free", 300, 1600, 1200, 375, "自由"),
    button("back", 1800, 1600, 1200, 375, "戻る").cancel(),
    textBox("value", 3000, 0, 1500, 375, "value").readOnly(),
    textBox("multi", 3000, 1000, 2000, 600, "一行目\r\n二行目\r\n").multiLine().border(),
};
// clang-format on

struct Probe {
    form::FormWindow window{nullptr, kWindow, kTable};
    Form& f = window.form();
    Probe()
    {
        f.setTabOrder({"under1", "under2", "half", "free", "back"});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    QPushButton* button(const char* name) const { return f.get<QPushButton>(name); }
};

// Clicks where a pupil would: on whatever widget lies at that point of the window.
void clickAt(QWidget* window, QPoint pos)
{
    QWidget* target = window->childAt(pos);
    if (!target)
        target = window;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, pos));
}

} // namespace

class FormTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { form::setUpApplication(*qApp); }

    void coveredControlsAreOffScreen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("wholly under the cover") << "under1" << false;
        QTest::newRow("second under the cover") << "under2" << false;
        QTest::newRow("half out of the cover") << "half" << true;
        QTest::newRow("only a label and a line above") << "free" << true;
        QTest::newRow("value under its mask") << "value" << false;
        QTest::newRow("the mask itself") << "mask" << true;
    }
    void coveredControlsAreOffScreen()
    {
        QFETCH(QString, name);
        QFETCH(bool, reachable);
        Probe p;
        const QByteArray n = name.toUtf8();
        QVERIFY(p.f.isShown(n.constData()));
        QCOMPARE(p.f.isReachable(n.constData()), reachable);
        QCOMPARE(p.f.widget(n.constData())->isVisible(), reachable);
    }

    void coveredButtonIgnoresClicksAndComesBackWhenUncovered()
    {
        Probe p;
        QSignalSpy clicked(p.button("under1"), &QPushButton::clicked);
        // A click where the covered button lies lands on the cover.
        QCOMPARE(p.window.childAt(form::px(900), form::px(480)), p.f.widget("cover"));
        clickAt(&p.window, QPoint(form::px(900), form::px(480)));
        QCOMPARE(clicked.count(), 0);
        p.f.hide("cover");
        QVERIFY(p.f.isReachable("under1"));
        QTest::mouseClick(p.button("under1"), Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        p.f.show("cover");
        QVERIFY(!p.f.isReachable("under1"));
        QVERIFY(p.f.isShown("under1"));
    }

    void tabSkipsCoveredControls()
    {
        Probe p;
        p.window.activateWindow();
        p.button("half")->setFocus();
        QTest::keyClick(&p.window, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), p.button("free"));
        QTest::keyClick(&p.window, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), p.button("back"));
        // Around the chain: under1 and under2 are covered, so Tab goes from the end to "half"
        // by way of the text boxes, never to a covered button.
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(&p.window, Qt::Key_Tab);
            const QWidget* w = QApplication::focusWidget();
            QVERIFY(w != p.button("under1") && w != p.button("under2") && w != p.f.widget("value"));
        }
        p.f.hide("cover");
        p.button("half")->setFocus();
        QTest::keyClick(&p.window, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), p.button("under2"));
    }

    void spaceOnAFocusedButtonThatGetsCoveredDoesNothing()
    {
        Probe p;
        p.f.hide("cover");
        p.button("under1")->setFocus();
        QSignalSpy clicked(p.button("under1"), &QPushButton::clicked);
        p.f.show("cover");
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &p.window, Qt::Key_Space);
        QCOMPARE(clicked.count(), 0);
    }

    void escapeClicksTheCancelButtonOnly()
    {
        Probe p;
        QSignalSpy back(p.button("back"), &QPushButton::clicked);
        QSignalSpy rejected(&p.window, &QDialog::rejected);
        QTest::keyClick(&p.window, Qt::Key_Escape);
        QCOMPARE(back.count(), 1);
        QCOMPARE(rejected.count(), 0);

        const Control noCancel[] = {button("ok", 0, 0, 1200, 375, "OK")};
        form::FormWindow plain(nullptr, kWindow, noCancel);
        plain.show();
        QSignalSpy plainRejected(&plain, &QDialog::rejected);
        QTest::keyClick(&plain, Qt::Key_Escape);
        QCOMPARE(plainRejected.count(), 0);
        QVERIFY(plain.isVisible());
    }

    // Work put off until the window is on screen runs once, after the first paint, and not
    // at all for a window that is never shown.
    // A name given out of reach waits, so the toolkit builds nothing for it, and is what a
    // screen reader reads once the control is uncovered: the last one given.
    void namesGivenOutOfSightAreReadOnceSeen()
    {
        Probe p;
        auto read = [&p](const char* name) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(p.f.widget(name));
            return a ? a->text(QAccessible::Name) : QStringLiteral("(none)");
        };
        p.f.setAccessibleName("free", QStringLiteral("自由に押せる"));
        QCOMPARE(read("free"), QStringLiteral("自由に押せる"));
        p.f.setAccessibleName("under1", QStringLiteral("古い名前"));
        p.f.setAccessibleName("under1", QStringLiteral("一番目"));
        QVERIFY(p.f.widget("under1")->accessibleName().isEmpty());
        p.f.hide("cover");
        QCOMPARE(read("under1"), QStringLiteral("一番目"));
        p.f.show("cover");
        p.f.setAccessibleName("under1", QStringLiteral("新しい名前"));
        p.f.hide("cover");
        QCOMPARE(read("under1"), QStringLiteral("新しい名前"));
        p.f.hide("under1");
        p.f.setAccessibleName("under1", QStringLiteral("隠れた間の名前"));
        p.f.show("under1");
        QCOMPARE(read("under1"), QStringLiteral("隠れた間の名前"));
    }

    void workAfterTheFirstFrameRunsOnceAfterItsPaint()
    {
        struct PaintCount : QObject {
            int paints = 0;
            bool eventFilter(QObject*, QEvent* e) override
            {
                paints += e->type() == QEvent::Paint;
                return false;
            }
        } watch;
        int runs = 0, paintsBefore = -1;
        {
            form::FormWindow never(nullptr, kWindow, kTable);
            form::afterFirstPaint(&never, [&runs] { ++runs; });
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        QCOMPARE(runs, 0);

        form::FormWindow window(nullptr, kWindow, kTable);
        window.installEventFilter(&watch);
        form::afterFirstPaint(&window, [&] {
            ++runs;
            paintsBefore = watch.paints;
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(runs, 1);
        QVERIFY(paintsBefore >= 1);
        window.repaint();
        QCoreApplication::processEvents();
        QCOMPARE(runs, 1);
    }

    void textsAreLiteralAndKeepTheirLineEnds()
    {
        Probe p;
        QCOMPARE(p.f.text("multi"), QStringLiteral("一行目\r\n二行目\r\n"));
        // Given while the box lies covered, the text is there with the box's settings once it is seen.
        p.f.setText("value", QStringLiteral("<b>x</b>"));
        p.f.hide("mask");
        QCOMPARE(p.f.get<QLineEdit>("value")->displayText(), QStringLiteral("<b>x</b>"));
        QVERIFY(p.f.get<QLineEdit>("value")->isReadOnly());
        p.f.setText("multi", QStringLiteral("<img src=\"/etc/passwd\">\r\nz"));
        QCOMPARE(p.f.get<QPlainTextEdit>("multi")->toPlainText(),
                 QStringLiteral("<img src=\"/etc/passwd\">\nz"));
        QCOMPARE(p.f.caption("back"), QStringLiteral("戻る"));
        // Longer than a line box holds by default: kept whole.
        const QString longField(40000, QLatin1Char('x'));
        p.f.setText("value", longField);
        QCOMPARE(p.f.text("value"), longField);
    }

    // A light box, drawn until first used, shows and gives back what a plain multi-line box of
    // the same line does, whatever the text's breaks and spaces.
    void lightBoxShowsAndReadsAsTheEditor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("lines") << QStringLiteral("一行目\r\n二行目\r\n");
        QTest::newRow("wrapped") << QStringLiteral(
            "とても長い一行はこの箱の幅では折り返されて次の行へ続く。\r\n");
        QTest::newRow("no-break spaces") << QStringLiteral("a\u00A0b c\u00A0\u00A0d");
        QTest::newRow("separators") << QStringLiteral("一\u2029二\u2028三\n四");
        QTest::newRow("empty") << QString();
    }
    void lightBoxShowsAndReadsAsTheEditor()
    {
        QFETCH(QString, text);
        // clang-format off
        static const Control table[] = {
            // Out of the tab order, so that neither takes the focus and shows a caret.
            textBox("light", 300, 300, 1500, 600).multiLine().light().border().back(0xFFFFC0).noTabStop(),
            textBox("plain", 3000, 300, 1500, 600).multiLine().border().back(0xFFFFC0).noTabStop(),
        };
        // clang-format on
        form::FormWindow window{nullptr, kWindow, table};
        Form& f = window.form();
        f.setText("light", text);
        f.setText("plain", text);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget* light = f.widget("light");
        QVERIFY(!qobject_cast<QPlainTextEdit*>(light) && !light->focusProxy());
        QCOMPARE(f.text("light"), f.text("plain"));
        auto image = [](QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); };
        const QImage drawn = image(light);
        QCOMPARE(drawn, image(f.widget("plain")));
        QPlainTextEdit* editor = f.textArea("light");
        QVERIFY(editor && light->focusProxy() == editor);
        QCOMPARE(editor->toPlainText(), f.get<QPlainTextEdit>("plain")->toPlainText());
        QCOMPARE(f.text("light"), f.text("plain"));
        QCOMPARE(image(light), drawn);
    }

    // Labels, lines and shapes painted by the form's ground look as their own widgets do, every
    // pixel: labels sized by their text or given a width, aligned left, centred and right, in
    // the window's font and stated ones, coloured; widths odd and even, level, upright and
    // slanting lines, rounded corners, fills that hide the lines below them and one that hides
    // a line in part, the window's own colour. A painted label reads and takes a new text as
    // its widget does; a painted line that is hidden goes and comes back. Above them all, a
    // label with a widget stays on top.
    void paintedLinesLookAsTheirWidgets()
    {
        // clang-format off
        constexpr Control kLines[] = {
            label("Label1", 450, 450, "上の文字"),
            label("Label2", 150, 2100, "硫酸銅（固体）"),
            label("Label3", 2100, 1350, 1800, 0, "その他の性質").centre().fore(0x00C000),
            label("Label4", 3900, 1350, 1500, 0, "右寄せ").right().font(11.25),
            label("Label5", 2400, 2100, "太字 Ver.1.20").font(14.25).bold().fore(0x0000C0),
            rect("Shape1", 300, 300, 1500, 600).fill(0xFFC0C0),
            roundRect("Shape2", 2100, 300, 1500, 900).fill(kWindowColour).colour(0x000080).width(2),
            roundRect("Shape3", 3900, 300, 1200, 600).width(3),
            line("Line1", 150, 600, 5700, 600).width(3).colour(0x808080),
            line("Line2", 1200, 150, 1200, 2700),
            line("Line3", 150, 1500, 2400, 2700).width(2).colour(0x0000C0),
            line("Line4", 5700, 2700, 3000, 1500),
            rect("Shape4", 150, 1800, 5550, 900).colour(0x00C000),
            rect("Shape5", 0, 0, 6000, 3000).fill(0xFFFFFF),
        };
        // clang-format on
        auto table = [&kLines](bool painted) {
            std::array<Control, std::size(kLines)> t{};
            std::copy(std::begin(kLines), std::end(kLines), t.begin());
            for (Control& c : t)
                if (std::strcmp(c.name, "Label1") != 0)
                    c.isPainted = painted;
            return t;
        };
        const auto paintedTable = table(true), builtTable = table(false);
        form::FormWindow painted{nullptr, kWindow, paintedTable};
        form::FormWindow built{nullptr, kWindow, builtTable};
        QVERIFY(!painted.form().widget("Line1") && !painted.form().widget("Label2"));
        QVERIFY(painted.form().widget("Label1") && built.form().widget("Line1") &&
                built.form().widget("Label2"));
        QCOMPARE(painted.form().text("Label3"), QStringLiteral("その他の性質"));
        auto image = [](QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); };
        auto same = [&] {
            const QImage a = image(&painted), b = image(&built);
            QCOMPARE(a.size(), b.size());
            QString first;
            for (int y = 0; y < a.height() && first.isEmpty(); ++y)
                for (int x = 0; x < a.width() && first.isEmpty(); ++x)
                    if (a.pixel(x, y) != b.pixel(x, y))
                        first = QStringLiteral("%1, %2: painted #%3, built #%4")
                                    .arg(x)
                                    .arg(y)
                                    .arg(a.pixel(x, y) & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                    .arg(b.pixel(x, y) & 0xFFFFFF, 6, 16, QLatin1Char('0'));
            QVERIFY2(first.isEmpty(), qPrintable(first));
        };
        same();
        const QImage shown = image(&painted);
        for (const char* name : {"Line1", "Shape1"}) {
            painted.form().hide(name);
            built.form().hide(name);
            QVERIFY(!painted.form().isShown(name));
            same();
            QVERIFY(image(&painted) != shown);
            painted.form().show(name);
            built.form().show(name);
            same();
        }
        QCOMPARE(image(&painted), shown);
        for (Form* f : {&painted.form(), &built.form()})
            f->setText("Label3", QStringLiteral("加熱して"));
        QCOMPARE(painted.form().text("Label3"), QStringLiteral("加熱して"));
        same();
    }

    // Every stated size is the Japanese Gothic face, in pixels of a 96 dpi screen.
    void fontIsTheJapaneseGothicFace_data()
    {
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<int>("pixels");
        QTest::newRow("window default") << 9.0 << false << 12;
        QTest::newRow("splash version") << 11.25 << false << 15;
        QTest::newRow("splash title") << 12.0 << false << 16;
        QTest::newRow("bold") << 14.25 << true << 19;
    }
    void fontIsTheJapaneseGothicFace()
    {
        QFETCH(double, points);
        QFETCH(bool, bold);
        QFETCH(int, pixels);
        const QFont f = form::pgothic(points, bold);
        const QFontInfo shown(f);
        QCOMPARE(shown.family(), QStringLiteral("IPAPGothic"));
        QCOMPARE(shown.pixelSize(), pixels);
        QCOMPARE(shown.bold(), bold);
        QVERIFY(QFontMetrics(f).inFontUcs4(U'水'));
        QCOMPARE(QApplication::font().family(), QStringLiteral("IPAPGothic"));
    }

    void layoutIsInTwips()
    {
        Probe p;
        QCOMPARE(p.window.size(), QSize(400, 200));
        QCOMPARE(p.f.widget("back")->geometry(), QRect(120, 107, 80, 25));
        // The window's colour where no control lies, and the children left with the desktop's palette.
        QCOMPARE(p.window.grab().toImage().pixelColor(form::px(5700), form::px(2850)),
                 QColor(0xC0, 0xC0, 0xFF));
        QCOMPARE(p.button("back")->palette(), QApplication::palette(p.button("back")));
    }

    void stackingFollowsTheTable()
    {
        Probe p;
        // A click on the half-covered button's covered part lands on the cover, its free part
        // on the button.
        QSignalSpy clicked(p.button("half"), &QPushButton::clicked);
        clickAt(&p.window, QPoint(form::px(2600), form::px(1000)));
        QCOMPARE(clicked.count(), 0);
        clickAt(&p.window, QPoint(form::px(3400), form::px(1000)));
        QCOMPARE(clicked.count(), 1);
    }
};

QTEST_MAIN(FormTest)
#include "test_form.moc"
