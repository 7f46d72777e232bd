/*
 * Shows real modal message boxes through platform::messageBox and checks their width, their
 * geometry at creation, their accessible texts and their answer. messageBox blocks until the box
 * is answered, so each test first queues a zero timer; it fires inside the box's loop, copies what
 * the test needs into locals and clicks the first button. The comparisons follow once messageBox
 * has returned. The expected width is worked out here from the font, apart from the code under
 * test.
 */
#include "platform/msgbox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWindow>

// Where each native window was made: the geometry its window had when the surface came.
class MadeWatch : public QObject {
public:
    QList<QRect> made;

protected:
    // Installed on the application, it sees the events of all its objects on the main thread. It
    // returns false so that it only watches and holds nothing back.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The same event type also announces that a surface is about to be destroyed, so the
        // subtype has to be checked before the geometry is recorded.
        if (event->type() == QEvent::PlatformSurface &&
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceCreated)
            if (auto* window = qobject_cast<QWindow*>(watched))
                made.append(window->geometry());
        return false;
    }
};

// The real message boxes, shown and answered by the test itself.
class MessageBoxTest : public QObject {
    Q_OBJECT
private slots:
    void boxIsWideEnoughForItsTitle_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        // The null title makes messageBox fall back to the application title, which the test puts
        // in shownTitle for the comparison.
        QTest::newRow("second copy") << QStringLiteral("すでに実行されています") << QString();
        QTest::newRow("short text, long title")
            << QStringLiteral("OK") << QStringLiteral("ミレトナ　データファイルの読み込みについてのお知らせ");
    }
    void boxIsWideEnoughForItsTitle()
    {
        QFETCH(QString, text);
        QFETCH(QString, title);
        const QString shownTitle = title.isEmpty() ? QString::fromUtf8(platform::kAppTitle) : title;
        int width = 0;
        QString seenTitle;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Read before the click, while the box is still on screen.
            width = box->width();
            seenTitle = box->windowTitle();
            box->buttons().first()->click();
        });
        QCOMPARE(platform::messageBox(text, platform::Buttons::OkOnly, platform::Icon::None, title),
                 platform::Answer::Ok);
        QCOMPARE(seenTitle, shownTitle);
        // A title bar's bold text, and its icon and three buttons of at least 24 pixels each.
        QFont bold = QApplication::font();
        bold.setBold(true);
        // The text width plus 4 * 24 = 96 pixels, one share for the icon and three for the
        // buttons.
        const int needed = QFontMetrics(bold).horizontalAdvance(shownTitle) + 4 * 24;
        QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
    }

    // A window manager that takes a window's place from where it was made (weston's) finds the
    // box made at its final size and place, and a screen reader hears the question itself.
    void boxIsMadeWhereAndAsLargeAsItShows_data()
    {
        QTest::addColumn<QString>("text");
        // Carried as an int and cast back to platform::Buttons for the call.
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QString>("described");
        QTest::addColumn<QStringList>("names");
        // The trailing carriage return is part of the text passed in but must not appear in the
        // description.
        QTest::newRow("終了") << QStringLiteral("終了しますか？\r") << int(platform::Buttons::YesNo)
                              << QStringLiteral("終了しますか？")
                              << QStringList{QStringLiteral("はい"), QStringLiteral("いいえ")};
        // The CR LF pair between the lines has to become a single space in the description.
        QTest::newRow("two lines, OK")
            << QStringLiteral("一行目の文です。\r\n二行目の文です。") << int(platform::Buttons::OkOnly)
            << QStringLiteral("一行目の文です。 二行目の文です。") << QStringList{QStringLiteral("OK")};
    }
    void boxIsMadeWhereAndAsLargeAsItShows()
    {
        QFETCH(QString, text);
        QFETCH(int, buttons);
        QFETCH(QString, described);
        QFETCH(QStringList, names);
        MadeWatch watch;
        // Set on the application because the box's native window does not exist yet and so cannot
        // be watched directly.
        qApp->installEventFilter(&watch);
        QRect shown;
        QString description;
        QStringList buttonNames;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Taken from the QWindow, as in MadeWatch, so both rectangles leave out the frame and
            // can be compared directly.
            shown = box->windowHandle()->geometry();
            description = box->accessibleDescription();
            for (QAbstractButton* b : box->buttons())
                buttonNames.append(b->accessibleName().isEmpty() ? b->text() : b->accessibleName());
            box->buttons().first()->click();
        });
        platform::messageBox(text, platform::Buttons(buttons), platform::Icon::Question);
        qApp->removeEventFilter(&watch);
        QVERIFY(!watch.made.isEmpty());
        // The last surface made is taken as the box's. A box moved or resized after creation would
        // show a different rectangle here.
        QCOMPARE(watch.made.last(), shown);
        QCOMPARE(description, described);
        // Button order differs between platform styles, so both lists are sorted and only the
        // names count.
        buttonNames.sort();
        names.sort();
        QCOMPARE(buttonNames, names);
    }

    // The program sets its font in pixels: the title's room is measured in pixels too, with no
    // warning from the toolkit about a point size.
    void titleRoomWithAFontInPixels()
    {
        const QFont before = QApplication::font();
        QFont pixels = before;
        pixels.setPixelSize(16);
        QApplication::setFont(pixels);
        // Turns a matching warning during this test into a failure; it must be set before the box
        // is built.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Point size")));
        const QString title = QStringLiteral("ミレトナ　データファイルの読み込みについてのお知らせ");
        int width = 0;
        QTimer::singleShot(0, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                width = box->width();
                box->buttons().first()->click();
            }
        });
        platform::messageBox(QStringLiteral("OK"), platform::Buttons::OkOnly, platform::Icon::None, title);
        // Restored before the width check, so a failure there does not leave the pixel font to
        // other tests.
        QApplication::setFont(before);
        // Built from the saved pixel font, since the application font is already back to the
        // earlier one.
        QFont bold = pixels;
        bold.setBold(true);
        const int needed = QFontMetrics(bold).horizontalAdvance(title) + 4 * 24;
        QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
    }
};

QTEST_MAIN(MessageBoxTest)
#include "test_msgbox.moc"
