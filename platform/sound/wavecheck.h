#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

namespace platform {

// A sound file is the largest the player will take; ours last a second or two.
inline constexpr qint64 kMaxWaveFileBytes = 16 * 1024 * 1024;

// Whether bytes are a wave file the player can be trusted with: RIFF/WAVE whose every chunk lies
// within the file, a format chunk of plain PCM or float samples with 1 to 8 channels, 8 to 32
// bits and 1,000 to 384,000 samples a second whose sizes agree with each other, and a data
// chunk within the file. The player believes a declared size and sets memory aside for it, so
// a small file declaring a huge one must never reach it.
[[nodiscard]] bool isSoundWave(QByteArrayView file);

// The bytes of the file at path when they are a sound wave as above, empty otherwise: opened
// without blocking, only if it is a regular file of at most kMaxWaveFileBytes, so that a FIFO or
// a device by that name cannot hold anyone up. The player is given these bytes, never the file
// again by its name, which could by then name another file.
[[nodiscard]] QByteArray readSoundWave(const QString& path);
[[nodiscard]] inline bool isSoundWaveFile(const QString& path) { return !readSoundWave(path).isEmpty(); }

} // namespace platform
