/*
 * Checks that useUtf8CharacterType leaves the process with a UTF-8 codeset while the message
 * locale keeps its name. Each data row sets a starting locale, makes the call and reads the
 * outcome back from the C library.
 */
#include "platform/textlocale.h"

#include <QTest>

#include <clocale>
#include <langinfo.h>

// The character type the program switches to where the environment gives none in UTF-8.
class TextLocaleTest : public QObject {
    Q_OBJECT
private slots:
    // The locale belongs to the whole process, so what one row sets would otherwise carry over.
    void cleanup() { std::setlocale(LC_ALL, "C.UTF-8"); }

    void characterTypeBecomesUtf8AndTheRestStays_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("ctype");
        QTest::newRow("no locale") << QByteArray("C") << QByteArray("C.UTF-8");
        QTest::newRow("POSIX") << QByteArray("POSIX") << QByteArray("C.UTF-8");
        QTest::newRow("already UTF-8") << QByteArray("C.UTF-8") << QByteArray("C.UTF-8");
    }
    void characterTypeBecomesUtf8AndTheRestStays()
    {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, ctype);
        QVERIFY(std::setlocale(LC_ALL, start.constData()));
        // Copied at once, since a later setlocale call may overwrite the string returned here.
        const QByteArray messages = std::setlocale(LC_MESSAGES, nullptr);
        platform::useUtf8CharacterType();
        QCOMPARE(QByteArray(nl_langinfo(CODESET)), QByteArray("UTF-8"));
        QCOMPARE(QByteArray(std::setlocale(LC_CTYPE, nullptr)), ctype);
        QCOMPARE(QByteArray(std::setlocale(LC_MESSAGES, nullptr)), messages);
    }
};

QTEST_GUILESS_MAIN(TextLocaleTest)
#include "test_textlocale.moc"
