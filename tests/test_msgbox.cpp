#include "platform/msgbox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

// The real message boxes, shown and answered by the test itself.
class MessageBoxTest : public QObject {
    Q_OBJECT
private slots:
    void boxIsWideEnoughForItsTitle_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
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
        const int needed = QFontMetrics(bold).horizontalAdvance(shownTitle) + 4 * 24;
        QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
    }

    // The program sets its font in pixels: the title's room is measured in pixels too, with no
    // warning from the toolkit about a point size.
    void titleRoomWithAFontInPixels()
    {
        const QFont before = QApplication::font();
        QFont pixels = before;
        pixels.setPixelSize(16);
        QApplication::setFont(pixels);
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
        QApplication::setFont(before);
        QFont bold = pixels;
        bold.setBold(true);
        const int needed = QFontMetrics(bold).horizontalAdvance(title) + 4 * 24;
        QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
    }
};

QTEST_MAIN(MessageBoxTest)
#include "test_msgbox.moc"
