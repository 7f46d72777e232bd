/*
 * Two read-only devices that place each read by pos(): one serves stored bytes in small steps, the
 * other computes its bytes on demand.
 */
#include "trickledevice.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace testsupport {

TrickleDevice::TrickleDevice(QByteArray bytes, qint64 step) : m_bytes(std::move(bytes)), m_step(step) {}

qint64 TrickleDevice::readData(char* out, qint64 max)
{
    const qint64 at = pos();
    // Five bytes with a step of 2 come out as 2, 2 and 1.
    const qint64 n = std::min({max, m_step, qint64(m_bytes.size()) - at});
    if (n <= 0)
        return 0;
    std::memcpy(out, m_bytes.constData() + at, size_t(n));
    return n;
}

EndlessDevice::EndlessDevice(QByteArray head, QByteArray filler, qint64 size)
    : m_head(std::move(head)), m_filler(std::move(filler)), m_size(size)
{
}

qint64 EndlessDevice::readData(char* out, qint64 max)
{
    const qint64 at = pos();
    const qint64 n = std::max<qint64>(0, std::min(max, m_size - at));
    for (qint64 i = 0; i < n; ++i) {
        const qint64 k = at + i;
        // With a 2-byte head and a 3-byte filler, k = 6 takes filler byte 1; past the head the
        // filler must not be empty.
        out[i] = k < m_head.size() ? m_head.at(k) : m_filler.at((k - m_head.size()) % m_filler.size());
    }
    m_handedOut += n;
    return n;
}

} // namespace testsupport
