#pragma once

#include "check.h"

#include <QString>

namespace teacher {

// One finding as a line of the usual form "FILE:LINE:COLUMN: level: message", or
// "FILE: level: message" for a finding about the file as a whole.
[[nodiscard]] QString findingLine(const QString& file, const Finding& finding);

// The exit status of a check: 0 clean (information only), 1 warnings, 2 errors.
[[nodiscard]] int exitStatus(const CheckResult& result);

} // namespace teacher
