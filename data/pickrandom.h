#pragma once

class QString;

namespace data {

// Reseeds the generator from the clock (minutes of one reading, seconds of a second) and
// draws x = Int(10 * r) until lo <= x <= hi. Callers use 1-7, 7-8, 2-3, 4-6 and 1-1; a range
// holding none of 0..9 could never be met, so it is asserted against and gives lo back.
[[nodiscard]] int pickrandom(int lo, int hi);

// The seed a pair of "HH:MM:SS" readings gives: minutes of the first, seconds of the second.
[[nodiscard]] int seedFromReadings(const QString& first, const QString& second);

} // namespace data
