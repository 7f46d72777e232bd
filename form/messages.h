#pragma once

namespace form {

// What a study window says when the data file cannot be opened: at its load the program then
// ends, at a new question the window carries on as it was.
inline constexpr char kDataFileMissing[] = "読み込みに必要なCSVファイルが見つかりません。";

} // namespace form
