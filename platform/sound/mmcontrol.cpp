#include "mmcontrol.h"

#include <QCoreApplication>
#include <QLibrary>

#include <thread>

namespace platform {
namespace {
SoundDeviceFactory& factory()
{
    static SoundDeviceFactory f;
    return f;
}

QString& moduleFolder()
{
    static QString folder;
    return folder;
}

// What a control gets when the wave module is missing or broken: no sound, as with a missing
// sound file.
class SilentDevice : public SoundDevice {
public:
    void setDeviceType(const QString&) override {}
    void setFileName(const QString&) override {}
    void command(SoundCommand) override {}
};

} // namespace

const char* commandName(SoundCommand command)
{
    switch (command) {
    case SoundCommand::Close:
        return "close";
    case SoundCommand::Open:
        return "open";
    case SoundCommand::Play:
        return "play";
    case SoundCommand::Prev:
        return "prev";
    }
    return "";
}

void setSoundDeviceFactory(SoundDeviceFactory f) { factory() = std::move(f); }

void setWaveModuleFolder(const QString& folder) { moduleFolder() = folder; }

namespace {
using Make = SoundDevice* (*)();

Make waveModuleEntry()
{
    // Loaded once and never unloaded: its sound thread lives to the end of the program.
    static const Make make = [] {
        const QString folder =
            moduleFolder().isEmpty() ? QCoreApplication::applicationDirPath() : moduleFolder();
        QLibrary module(folder + QStringLiteral("/" MIRETONA_WAVE_MODULE));
        return reinterpret_cast<Make>(module.resolve("miretona_make_wave_device"));
    }();
    return make;
}
} // namespace

void preloadWaveModule()
{
    // Loading the multimedia libraries takes 7 to 20 ms; done on a thread of its own while the
    // pupil reads the quiz, the first popup does not wait for it. A popup that comes sooner
    // waits for the load to finish, as it would have loaded the module itself.
    std::thread([] { (void)waveModuleEntry(); }).detach();
}

std::unique_ptr<SoundDevice> makeWaveDevice()
{
    const Make make = waveModuleEntry();
    if (SoundDevice* device = make ? make() : nullptr)
        return std::unique_ptr<SoundDevice>(device);
    return std::make_unique<SilentDevice>();
}

MMControl::MMControl(QObject* owner, const char* name) : QObject(owner)
{
    setObjectName(QString::fromUtf8(name));
}

MMControl::~MMControl() = default;

SoundDevice& MMControl::device()
{
    if (!m_device) {
        const QString owner = parent() ? parent()->objectName() : QString();
        m_device = factory() ? factory()(owner + QLatin1Char('.') + objectName()) : nullptr;
        if (!m_device)
            m_device = makeWaveDevice();
    }
    return *m_device;
}

void MMControl::setDeviceType(const QString& type) { device().setDeviceType(type); }
void MMControl::setFileName(const QString& name) { device().setFileName(name); }
void MMControl::setCommand(SoundCommand command) { device().command(command); }

} // namespace platform
