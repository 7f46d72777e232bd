/*
 * Gives the time of day from a replaceable source, or from the system clock while none is set.
 */
#include "clock.h"

#include <QTime>

namespace platform {
namespace {
TimeSource& source()
{
    static TimeSource s;
    return s;
}
} // namespace

QString timeOfDay()
{
    if (const auto& s = source())
        return s();
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

void setTimeSource(TimeSource s) { source() = std::move(s); }

} // namespace platform
