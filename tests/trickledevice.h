#pragma once

#include <QByteArray>
#include <QIODevice>

namespace testsupport {

// Hands out at most `step` bytes per read, as a pipe or a slow file system may, so that every
// delimiter, quote and line end can land on a chunk boundary.
class TrickleDevice : public QIODevice {
public:
    TrickleDevice(QByteArray bytes, qint64 step);

protected:
    qint64 readData(char* out, qint64 max) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_step;
};

} // namespace testsupport
