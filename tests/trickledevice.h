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

// A file of `size` bytes that is never held: `head`, then `filler` over and over, as a sparse
// file of zeros or a file of one quote and line ends is. Counts the bytes read out of it.
class EndlessDevice : public QIODevice {
public:
    EndlessDevice(QByteArray head, QByteArray filler, qint64 size);
    [[nodiscard]] qint64 size() const override { return m_size; }
    [[nodiscard]] qint64 handedOut() const { return m_handedOut; }

protected:
    qint64 readData(char* out, qint64 max) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_head;
    QByteArray m_filler;
    qint64 m_size;
    qint64 m_handedOut = 0;
};

} // namespace testsupport
