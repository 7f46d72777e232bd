#include "wavedevice.h"

#include "wavecheck.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSoundEffect>
#include <QThread>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

namespace platform {
namespace {

// Every QSoundEffect lives on one thread of its own, never on the windows' thread.
// QSoundEffect connects to the sound server from the thread it lives on when it first needs
// an output, and in Qt 6.4 a server that accepts the connection and then never answers (a
// stopped PulseAudio, say) holds that thread for about 30 s, libpulse's reply timeout, inside
// QMediaDevices. On this thread the wait holds back only the sounds: commands queue up behind
// it while the popups come and go on time. The thread starts at the first "open", so nothing
// of the multimedia backend is set up before the first sound.
class Channels : public QObject {
public:
    std::map<int, QSoundEffect*> effects; // the sound thread only; children of this object
};

struct SoundThread {
    QThread* thread = nullptr;
    Channels* channels = nullptr;
};

SoundThread* g_sound = nullptr; // the windows' thread only
int g_lastChannel = 0;
std::atomic<bool> g_leftBehind = false;

void stopSoundThread()
{
    SoundThread* s = std::exchange(g_sound, nullptr);
    if (!s)
        return;
    s->channels->deleteLater();
    s->thread->quit();
    // A thread still held by a silent server is left as it is; the program's end must not wait
    // for it (see endWithoutWaiting).
    if (!s->thread->wait(QDeadlineTimer(500))) {
        g_leftBehind = true;
        return;
    }
    delete s->thread;
    delete s;
}

// Qt Multimedia's own clean-up at exit waits for a lock that the held thread owns, which would
// keep a closed program alive for up to 30 s (and make a new start look like a second copy).
// With the thread left behind, the program ends here instead, without the library destructors.
// on_exit (glibc) rather than atexit, so the program's exit status is kept.
void endWithoutWaiting(int status, void*)
{
    if (g_leftBehind) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
}

Channels& channels()
{
    if (!g_sound) {
        static const bool registered = (::on_exit(endWithoutWaiting, nullptr), true);
        (void)registered;
        auto* s = new SoundThread;
        s->thread = new QThread;
        s->thread->setObjectName(QStringLiteral("MMControl"));
        s->channels = new Channels;
        s->channels->moveToThread(s->thread);
        s->thread->start();
        g_sound = s;
        qAddPostRoutine(stopSoundThread);
    }
    return *g_sound->channels;
}

std::function<void(const QString&)>& checkedHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

// The checked bytes themselves as the player's source: the player's loader reads a data URL
// from memory, so what it decodes is what was checked, whatever the name points at by then.
// The sample cache keys samples by URL, which here is the content: equal bytes share a sample.
QUrl sourceOf(const QByteArray& wave)
{
    return QUrl(QStringLiteral("data:audio/x-wav;base64,") + QString::fromLatin1(wave.toBase64()));
}

template <class Work>
void post(Work work)
{
    Channels* c = &channels();
    QMetaObject::invokeMethod(
        c, [c, work = std::move(work)] { work(*c); }, Qt::QueuedConnection);
}

} // namespace

WaveDevice::WaveDevice() : m_mode(std::make_shared<std::atomic<Mode>>(Mode::NotOpen)) {}

WaveDevice::~WaveDevice() { close(); }

void WaveDevice::setDeviceType(const QString& type) { m_type = type; }

void WaveDevice::setFileName(const QString& name) { m_file = name; }

void WaveDevice::command(SoundCommand command)
{
    switch (command) {
    case SoundCommand::Open:
        open();
        break;
    case SoundCommand::Close:
        close();
        break;
    case SoundCommand::Play:
        if (m_channel)
            post([id = m_channel](Channels& c) {
                if (auto it = c.effects.find(id); it != c.effects.end())
                    it->second->play();
            });
        break;
    case SoundCommand::Prev:
        // Rewinding has nothing to do here: QSoundEffect always plays from the start, and a
        // sound that has just been started must go on playing, not be cut short.
        break;
    }
}

void WaveDevice::open()
{
    if (m_channel || m_file.isEmpty() || m_type.compare(QLatin1String("waveaudio"), Qt::CaseInsensitive) != 0)
        return;
    m_channel = ++g_lastChannel;
    // A fresh report for every opening, so that news about an earlier file cannot overwrite it.
    m_mode = std::make_shared<std::atomic<Mode>>(Mode::Loading);
    // A bare name means the current folder at the moment of opening.
    const QString path = QFileInfo(m_file).absoluteFilePath();
    post([id = m_channel, path, mode = m_mode](Channels& c) {
        // Read and checked here, on the sound thread, so that not even a slow disk holds up a popup.
        const QByteArray wave = readSoundWave(path);
        if (checkedHook())
            checkedHook()(path);
        if (wave.isEmpty()) {
            mode->store(Mode::Failed);
            return;
        }
        const QUrl source = sourceOf(wave);
        auto* effect = new QSoundEffect(&c);
        QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect, mode] {
            if (effect->status() == QSoundEffect::Ready)
                mode->store(Mode::Ready);
            else if (effect->status() == QSoundEffect::Error)
                mode->store(Mode::Failed);
        });
        effect->setSource(source);
        c.effects[id] = effect;
    });
}

void WaveDevice::close()
{
    if (!m_channel)
        return;
    post([id = std::exchange(m_channel, 0)](Channels& c) {
        if (auto it = c.effects.find(id); it != c.effects.end()) {
            it->second->stop();
            delete it->second;
            c.effects.erase(it);
        }
    });
    m_mode = std::make_shared<std::atomic<Mode>>(Mode::NotOpen);
}

WaveDevice::Mode WaveDevice::mode() const { return m_mode->load(); }

void WaveDevice::setCheckedHook(std::function<void(const QString& path)> hook)
{
    checkedHook() = std::move(hook);
}

} // namespace platform
