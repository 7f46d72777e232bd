#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

// The commands a multimedia control takes; the settings (device type, file name) have calls
// of their own.
enum class SoundCommand { Close, Open, Play, Prev };

// The command as the multimedia control spells it: "close", "open", "play", "prev".
[[nodiscard]] const char* commandName(SoundCommand command);

// The device behind a multimedia control: it gets the control's settings and commands in the
// order the program gives them. The real one plays wave files (wavedevice.h); tests put in
// one that records what it is told.
class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    virtual void setDeviceType(const QString& type) = 0;
    virtual void setFileName(const QString& name) = 0;
    virtual void command(SoundCommand command) = 0;
};

// Makes the device of one control, named "window.control" (e.g. "atari.MMControl1").
using SoundDeviceFactory = std::function<std::unique_ptr<SoundDevice>(const QString& control)>;
// Tests put in a recording device; an empty function brings back the real wave device.
void setSoundDeviceFactory(SoundDeviceFactory factory);

// The real wave device, from the module beside the program (or in the folder a test names);
// a device that plays nothing when the module cannot be loaded.
[[nodiscard]] std::unique_ptr<SoundDevice> makeWaveDevice();
void setWaveModuleFolder(const QString& folder);
// Starts loading the wave module in the background, ahead of the first sound.
void preloadWaveModule();

// A multimedia control, never shown, that a window owns for its own life. Its device is made
// at the first setting or command, so a window that never plays touches no sound at all;
// it goes with the control, which stops whatever it was playing.
class MMControl : public QObject {
    Q_OBJECT
public:
    explicit MMControl(QObject* owner, const char* name = "MMControl1");
    ~MMControl() override;

    void setDeviceType(const QString& type);
    void setFileName(const QString& name);
    void setCommand(SoundCommand command);

private:
    SoundDevice& device();

    std::unique_ptr<SoundDevice> m_device;
};

} // namespace platform
