#pragma once

#include "platform/msgbox.h"

#include <QList>
#include <QStringList>

namespace testsupport {

// The message boxes and the end of the program, recorded instead of shown and performed, for
// as long as this object lives. Boxes answer `answer`.
class RecordedSeams {
public:
    RecordedSeams();
    ~RecordedSeams();
    RecordedSeams(const RecordedSeams&) = delete;
    RecordedSeams& operator=(const RecordedSeams&) = delete;

    void clear();

    platform::Answer answer = platform::Answer::Ok;
    QList<platform::MessageBoxCall> boxes;
    QStringList visibleWhenAsked; // top-level windows on screen while a box was up
    int ends = 0;
};

// The box a study window shows when it cannot open the data file.
[[nodiscard]] platform::MessageBoxCall dataFileMissingBox();

} // namespace testsupport

namespace platform {
// So that QCOMPARE says which box differs.
[[nodiscard]] char* toString(const MessageBoxCall& call);
} // namespace platform
