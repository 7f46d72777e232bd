#include "pickrandom.h"

#include "platform/clock.h"

#include <QString>
#include <QtGlobal>

#include <random>

namespace data {
namespace {

// The digit at a 0-based position, or 0 when the reading is too short or holds something else
// there: a clock that misbehaves must still yield a seed.
int digitAt(const QString& reading, qsizetype pos)
{
    if (pos < 0 || pos >= reading.size())
        return 0;
    const char16_t c = reading.at(pos).unicode();
    return c >= u'0' && c <= u'9' ? c - u'0' : 0;
}

// A single-precision value in [0, 1) from the top 24 bits of one draw: every such value is exact
// in a float, whereas generate_canonical<float> can round up to 1.0.
float drawUnit(std::mt19937& generator) { return float(generator() >> 8) * 0x1p-24f; }

} // namespace

int seedFromReadings(const QString& first, const QString& second)
{
    const qsizetype n = second.size();
    return digitAt(first, 3) * 1000 + digitAt(first, 4) * 100 + digitAt(second, n - 2) * 10 +
           digitAt(second, n - 1);
}

int pickrandom(int lo, int hi)
{
    // x is always 0 to 9; a range that misses all of them would never end the loop below, so such
    // a call (a programming error) gets lo back instead of hanging the window.
    Q_ASSERT_X(lo <= hi && hi >= 0 && lo <= 9, "pickrandom", "range outside 0..9");
    if (lo > hi || hi < 0 || lo > 9)
        return lo;

    const QString first = platform::timeOfDay();
    const QString second = platform::timeOfDay();
    // Reseeded on every call and nothing else kept, so a local generator is the whole state; calls
    // within the same second therefore draw the same value.
    std::mt19937 generator(std::mt19937::result_type(seedFromReadings(first, second)));
    for (;;) {
        const float r = drawUnit(generator);
        const int x = int(10.0 * double(r));
        if (x >= lo && x <= hi)
            return x;
    }
}

} // namespace data
