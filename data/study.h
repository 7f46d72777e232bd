#pragma once

#include "loaddata.h"

#include <iterator>

namespace data {

// The shape of the study data. Record 1 holds the headings; the solutions follow it, one record
// each, in this fixed order, their names spelled as the answer buttons spell them. Each record
// has ten fields: field 1 the solution's name (in record 1, the heading of the names), fields 2
// to 9 the properties the quiz gives as hints, field 10 one more that only the practice shows.
inline constexpr const char* kSolutionNames[] = {"食塩水", "砂糖水",       "炭酸水", "硫酸銅水溶液",
                                                 "塩酸",   "アンモニア水", "石灰水"};
inline constexpr int kSolutionCount = static_cast<int>(std::size(kSolutionNames));

inline constexpr int kHeadingRecord = 1;
inline constexpr int kFirstSolutionRecord = 2;
inline constexpr int kLastSolutionRecord = kFirstSolutionRecord + kSolutionCount - 1;

inline constexpr int kNameField = 1;
inline constexpr int kFirstHintField = 2, kLastHintField = 9;
inline constexpr int kHintCount = kLastHintField - kFirstHintField + 1;
// The practice shows every field of a record; the quiz the name (its answer) and the hints.
inline constexpr int kPracticeFields = kFieldsPerRecord;
inline constexpr int kQuizFields = kLastHintField;

// The record of solution n, 1 to kSolutionCount.
[[nodiscard]] constexpr int solutionRecord(int n) { return kFirstSolutionRecord + n - 1; }
[[nodiscard]] constexpr bool isSolutionRecord(int record)
{
    return record >= kFirstSolutionRecord && record <= kLastSolutionRecord;
}
[[nodiscard]] constexpr bool isHintField(int field)
{
    return field >= kFirstHintField && field <= kLastHintField;
}

static_assert(kLastSolutionRecord <= DataTable::kRecords && kPracticeFields <= kFieldsPerRecord);

} // namespace data
