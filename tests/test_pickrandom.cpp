/*
 * Checks how two clock readings become a seed and how pickrandom draws from it. The seed is the
 * minutes of the first reading times 100 plus the seconds of the second, so it runs from 0 to
 * 9999. Each test replaces the platform's time source with a fixed or counting one, which makes
 * every draw repeatable, and cleanup() takes the replacement away again. The whole seed range is
 * small enough to be tried exhaustively.
 */
#include "data/pickrandom.h"
#include "platform/clock.h"
#include "testsupport.h"

#include <QMap>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A clock that gives the same reading every time: the seed is then its minutes and seconds.
void fixClock(int minutes, int seconds)
{
    // Both numbers are padded to two digits because the seed is read by position: fixClock(5, 31)
    // gives "14:05:31" and so seed 531.
    const QString reading =
        u"14:%1:%2"_s.arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
    platform::setTimeSource([reading] { return reading; });
}

void fixClockTo(const QString& reading)
{
    // Captured by value, since the time source is called after this function has returned.
    platform::setTimeSource([reading] { return reading; });
}

} // namespace

class TestPickRandom : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test, failed ones included, so that no fixed clock reaches the next.
    void cleanup() { platform::setTimeSource({}); }

    void seedFromReadings_data();
    void seedFromReadings();
    void readsTheClockTwicePerCall();
    void seedTakesMinutesOfFirstAndSecondsOfSecond();
    void everySeedStaysInRange_data();
    void everySeedStaysInRange();
    void sameSecondSameDraw();
    void malformedReadingsDoNotCrash_data();
    void malformedReadingsDoNotCrash();
};

void TestPickRandom::seedFromReadings_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("seed");

    QTest::newRow("sameMoment") << "09:05:31"
                                << "09:05:31" << 531;
    // Minutes 59 come from the first reading and seconds 00 from the second: 59 * 100 + 0 = 5900,
    // a moment that neither reading shows.
    QTest::newRow("acrossMinuteTurn") << "09:59:59"
                                      << "10:00:00" << 5900;
    QTest::newRow("acrossSecondTurn") << "12:34:59"
                                      << "12:35:00" << 3400;
    // 07 from the first and 03 from the second give 703; the hours, the first reading's seconds
    // and the second's minutes play no part.
    QTest::newRow("hoursIgnored") << "23:07:08"
                                  << "01:02:03" << 703;
    QTest::newRow("midnight") << "00:00:00"
                              << "00:00:00" << 0;
    QTest::newRow("largestFromClock") << "23:59:59"
                                      << "23:59:59" << 5959;
    // Non-digits count as 0, missing characters too.
    QTest::newRow("empty") << ""
                           << "" << 0;
    QTest::newRow("letters") << "ab:cd:ef"
                             << "gh:ij:kl" << 0;
    // "x4" counts as 04 and "5y" as 50, so the seed is 4 * 100 + 50 = 450.
    QTest::newRow("partlyDigits") << "12:x4:56"
                                  << "12:34:5y" << 450;
    // The fourth and fifth characters of "9:5:31" are ":3", which count as 03, and the lone "7"
    // counts as 7 seconds: 307.
    QTest::newRow("tooShort") << "9:5:31"
                              << "7" << 307;
    // Full-width digits are not taken as digits here, so each counts as 0.
    QTest::newRow("fullWidthDigits") << u"１２：３４：５６"_s << u"１２：３４：５６"_s << 0;
    QTest::newRow("largestPossible") << "00:99:00"
                                     << "00:00:99" << 9999;
}

void TestPickRandom::seedFromReadings()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, seed);
    QCOMPARE(data::seedFromReadings(first, second), seed);
}

void TestPickRandom::readsTheClockTwicePerCall()
{
    int readings = 0;
    platform::setTimeSource([&] {
        ++readings;
        return u"10:20:30"_s;
    });
    for (int call = 1; call <= 5; ++call) {
        (void)data::pickrandom(1, 7);
        // Compared after each call, so a call with one reading cannot be made up for by another
        // with three.
        QCOMPARE(readings, 2 * call);
    }
}

void TestPickRandom::seedTakesMinutesOfFirstAndSecondsOfSecond()
{
    // Two different readings per call, with hours, seconds of the first and minutes of the second
    // all different from what counts; the draws must match a steady clock with the same seed.
    int mismatches = 0;
    QList<int> drawsBySeed;
    for (int m = 0; m < 60; ++m) {
        for (int s = 0; s < 60; ++s) {
            int turn = 0;
            // The lambda refers to turn, m and s of this pass; fixClock replaces it below before
            // they go out of scope.
            platform::setTimeSource([&] {
                // An even count is a call's first reading. For m = 5 and s = 31 the pair is
                // 07:05:08 and 08:18:31, which gives seed 531, the same as a steady 14:05:31.
                const bool first = turn++ % 2 == 0;
                return first ? u"07:%1:%2"_s.arg(m, 2, 10, QLatin1Char('0'))
                                   .arg((s + 37) % 60, 2, 10, QLatin1Char('0'))
                             : u"08:%1:%2"_s.arg((m + 13) % 60, 2, 10, QLatin1Char('0'))
                                   .arg(s, 2, 10, QLatin1Char('0'));
            });
            const int mixed = data::pickrandom(1, 7);
            fixClock(m, s);
            const int steady = data::pickrandom(1, 7);
            if (mixed != steady)
                ++mismatches;
            drawsBySeed << steady;
        }
    }
    QCOMPARE(mismatches, 0);
    // The comparison only means something if the draw depends on the seed.
    QCOMPARE(QSet<int>(drawsBySeed.begin(), drawsBySeed.end()).size(), 7);
}

void TestPickRandom::everySeedStaysInRange_data()
{
    QTest::addColumn<int>("lo");
    QTest::addColumn<int>("hi");
    QTest::newRow("solution 1-7") << 1 << 7;
    QTest::newRow("first hint 7-8") << 7 << 8;
    QTest::newRow("second hint 2-3") << 2 << 3;
    QTest::newRow("third hint 4-6") << 4 << 6;
    // A range of one value must give that value for every seed.
    QTest::newRow("fourth hint 1-1") << 1 << 1;
}

void TestPickRandom::everySeedStaysInRange()
{
    QFETCH(int, lo);
    QFETCH(int, hi);

    // Every seed a clock, well formed or not, can give: 0000 to 9999.
    QMap<int, int> counts;
    for (int seed = 0; seed <= 9999; ++seed) {
        // Seed 531 becomes 00:05:31. Above 59 the fields are no real time, as in 00:99:99 for
        // 9999, but they still reach those seeds.
        fixClockTo(
            u"00:%1:%2"_s.arg(seed / 100, 2, 10, QLatin1Char('0')).arg(seed % 100, 2, 10, QLatin1Char('0')));
        const int x = data::pickrandom(lo, hi);
        if (x < lo || x > hi)
            QFAIL(qPrintable(u"seed %1 gave %2"_s.arg(seed).arg(x)));
        ++counts[x];
    }
    // Each value of the range comes up, and about as often as the others.
    const int values = hi - lo + 1;
    QCOMPARE(counts.size(), values);
    const double expected = 10000.0 / values;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // Each count may differ from an even share by up to a fifth: for 1 to 7 the share is about
        // 1428.6, so 1143 to 1714 draws pass.
        QVERIFY2(it.value() > 0.8 * expected && it.value() < 1.2 * expected,
                 qPrintable(u"%1 came up %2 times"_s.arg(it.key()).arg(it.value())));
    }
}

void TestPickRandom::sameSecondSameDraw()
{
    for (const auto& [m, s] : {std::pair{0, 0}, std::pair{5, 31}, std::pair{59, 59}, std::pair{17, 4}}) {
        fixClock(m, s);
        const int first = data::pickrandom(1, 7);
        // Calls in between, with other ranges, must not move the generator on.
        (void)data::pickrandom(2, 3);
        (void)data::pickrandom(7, 8);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(data::pickrandom(1, 7), first);
    }
}

void TestPickRandom::malformedReadingsDoNotCrash_data()
{
    QTest::addColumn<QString>("reading");
    QTest::newRow("empty") << QString();
    QTest::newRow("letters") << u"garbage"_s;
    QTest::newRow("outOfRangeNumbers") << u"99:99:99"_s;
    QTest::newRow("negative") << u"-1:-1:-1"_s;
    QTest::newRow("fullWidth") << u"１２：３４：５６"_s;
    QTest::newRow("oneCharacter") << u"7"_s;
    QTest::newRow("long") << QString(10000, QLatin1Char('9'));
    // Eight high surrogates with no partner, which is not well-formed UTF-16.
    QTest::newRow("surrogateHalves") << QString(8, QChar(0xD800));
}

void TestPickRandom::malformedReadingsDoNotCrash()
{
    QFETCH(QString, reading);
    fixClockTo(reading);
    // The same reading serves as first and second, just as a clock that stands still gives it to
    // pickrandom.
    const int seed = data::seedFromReadings(reading, reading);
    QVERIFY(seed >= 0 && seed <= 9999);
    for (const auto& [lo, hi] :
         {std::pair{1, 7}, std::pair{7, 8}, std::pair{2, 3}, std::pair{4, 6}, std::pair{1, 1}}) {
        const int x = data::pickrandom(lo, hi);
        QVERIFY(x >= lo && x <= hi);
    }
}

// No widgets are involved, so a core application is enough and no display is needed.
QTEST_GUILESS_MAIN(TestPickRandom)
#include "test_pickrandom.moc"
