#include "trickledevice.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace testsupport {

TrickleDevice::TrickleDevice(QByteArray bytes, qint64 step) : m_bytes(std::move(bytes)), m_step(step) {}

qint64 TrickleDevice::readData(char* out, qint64 max)
{
    const qint64 at = pos();
    const qint64 n = std::min({max, m_step, qint64(m_bytes.size()) - at});
    if (n <= 0)
        return 0;
    std::memcpy(out, m_bytes.constData() + at, size_t(n));
    return n;
}

} // namespace testsupport
