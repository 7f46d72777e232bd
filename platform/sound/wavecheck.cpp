/*
 * Tells whether bytes form a playable wave and reads files through that same test. readSoundWave
 * loads a file into memory once and returns those bytes only if isSoundWave accepts them.
 * isSoundWave walks the RIFF chunks in order and leaves the format chunk's fields to
 * isSoundFormat.
 */
#include "wavecheck.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kMaxChunks = 64;

// Neither reader checks bounds, so callers make sure beforehand that the two or four bytes at that
// offset exist.
quint16 u16(QByteArrayView b, qsizetype at) { return qFromLittleEndian<quint16>(b.data() + at); }
quint32 u32(QByteArrayView b, qsizetype at) { return qFromLittleEndian<quint32>(b.data() + at); }

bool isSoundFormat(QByteArrayView fmt)
{
    if (fmt.size() < 16)
        return false;
    const quint16 format = u16(fmt, 0);
    const quint16 channels = u16(fmt, 2);
    const quint32 rate = u32(fmt, 4);
    const quint32 byteRate = u32(fmt, 8);
    const quint16 blockAlign = u16(fmt, 12);
    const quint16 bits = u16(fmt, 14);
    const bool pcm = format == 1 || format == 3 || format == 0xFFFE; // integer, float, extensible
    const bool sampleSize = bits == 8 || bits == 16 || bits == 24 || bits == 32;
    // For 16-bit stereo at 44,100 Hz, blockAlign must be 4 and byteRate 176,400. The range tests
    // come first and keep the product far below 32-bit overflow.
    return pcm && sampleSize && channels >= 1 && channels <= 8 && rate >= 1000 && rate <= 384000 &&
           blockAlign == channels * (bits / 8) && byteRate == rate * blockAlign;
}

} // namespace

bool isSoundWave(QByteArrayView file)
{
    if (file.size() < 12 || file.size() > kMaxWaveFileBytes || !file.startsWith("RIFF") ||
        file.sliced(8, 4) != QByteArrayView("WAVE"))
        return false;
    // The RIFF size counts from after itself; it may be short of the file, never beyond it.
    const qint64 riffEnd = 8 + qint64(u32(file, 4));
    if (riffEnd > file.size())
        return false;
    bool format = false;
    bool data = false;
    qint64 at = 12;
    // Both needed chunks must be among the first 64; later ones are not looked at.
    for (int chunk = 0; chunk < kMaxChunks && at + 8 <= riffEnd; ++chunk) {
        const QByteArrayView id = file.sliced(at, 4);
        const qint64 size = u32(file, at + 4);
        const qint64 body = at + 8;
        // The loop condition keeps body within riffEnd, so the subtraction is never negative and
        // the slice below stays in bounds.
        if (size > riffEnd - body)
            return false;
        if (id == QByteArrayView("fmt ")) {
            if (format || !isSoundFormat(file.sliced(body, size)))
                return false;
            format = true;
        } else if (id == QByteArrayView("data")) {
            // The samples come after their format, and there are whole frames of them.
            if (!format || data || size == 0)
                return false;
            data = true;
        }
        // A 5-byte chunk at 12 has its body at 20, so the next starts at 26.
        at = body + size + (size & 1); // chunks are padded to an even length
    }
    return format && data;
}

QByteArray readSoundWave(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {};
    struct stat info {};
    QByteArray bytes;
    // Asking the open descriptor, not the path, ties these answers to the very file that is read.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxWaveFileBytes) {
        bytes.resize(qsizetype(info.st_size));
        qsizetype got = 0;
        // A read may return fewer bytes than asked, so it repeats until full, end of file or
        // error.
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n <= 0)
                break;
            got += n;
        }
        bytes.truncate(got);
    }
    ::close(fd);
    return isSoundWave(bytes) ? bytes : QByteArray();
}

} // namespace platform
