#include "mmcontrol.h"

#include "wavedevice.h"

namespace platform {
namespace {
SoundDeviceFactory& factory()
{
    static SoundDeviceFactory f;
    return f;
}
} // namespace

void setSoundDeviceFactory(SoundDeviceFactory f) { factory() = std::move(f); }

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
            m_device = std::make_unique<WaveDevice>();
    }
    return *m_device;
}

void MMControl::setDeviceType(const QString& type) { device().setDeviceType(type); }
void MMControl::setFileName(const QString& name) { device().setFileName(name); }
void MMControl::setCommand(const QString& command) { device().command(command); }

} // namespace platform
