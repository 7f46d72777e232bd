#pragma once

#include "mmcontrol.h"

#include <atomic>
#include <functional>
#include <memory>

namespace platform {

// The "waveaudio" device of a multimedia control, on QSoundEffect. Open looks the file name
// up from the current folder, Play starts the sound and returns at once, Close stops it
// and lets the file go. Every command returns at once, whatever the sound server does; a
// missing, unreadable or broken file, or no sound output at all, just gives no sound.
class WaveDevice : public SoundDevice {
public:
    enum class Mode { NotOpen, Loading, Ready, Failed };

    WaveDevice();
    ~WaveDevice() override;

    void setDeviceType(const QString& type) override;
    void setFileName(const QString& name) override;
    void command(SoundCommand command) override;

    // What the sound thread last said about the open file; it follows the commands with a lag.
    [[nodiscard]] Mode mode() const;

    // Tests only: called on the sound thread with the file's path once its bytes are checked,
    // before the player gets them; a test swaps the file there. Empty: nothing is called.
    static void setCheckedHook(std::function<void(const QString& path)> hook);

private:
    void open();
    void close();

    QString m_type;
    QString m_file;
    int m_channel = 0; // 0 while not open
    std::shared_ptr<std::atomic<Mode>> m_mode;
};

} // namespace platform
