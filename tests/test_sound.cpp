#include "gui.h"
#include "seams.h"
#include "testsupport.h"

#include "data/loaddata.h"
#include "data/studytables.h"
#include "form/fonts.h"
#include "form/form.h"
#include "platform/msgbox.h"
#include "platform/sound/wavecheck.h"
#include "platform/sound/wavedevice.h"
#include "quiz/mondai2.h"
#include "quiz/popup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

namespace {

using testsupport::clickAt;

data::StudyTables& quizTables()
{
    static data::StudyTables t; // what the main window keeps for the quiz window kind
    return t;
}

// Whether the sound thread has started: it carries the control's name.
bool soundThreadRunning()
{
    for (const QString& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "MMControl")
            return true;
    }
    return false;
}

// When the popup of an answer came up, and when the answer's handler was done (the popup
// being closed by then), in ms from the click.
struct PopupTimes {
    QString name;
    qint64 shown = -1, closed = -1;
};

PopupTimes answerAndTime(QWidget* window, const form::Form& f, const char* button)
{
    PopupTimes t;
    QElapsedTimer clock;
    QPointer<QDialog> seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (d && !seen) {
            seen = d;
            t.name = d->objectName();
            t.shown = clock.elapsed();
        }
    });
    poll.start(1);
    clock.start();
    clickAt(window, f, button);
    t.closed = clock.elapsed();
    return t;
}

// A wave file: a RIFF header, a format chunk and a data chunk that declares dataSize bytes and
// holds `holds` of them; riffExtra is added to the RIFF size the header declares.
struct WaveSpec {
    quint16 format = 1;
    quint16 channels = 1;
    quint32 rate = 22050;
    quint16 bits = 16;
    qint64 dataSize = 4000;
    qint64 holds = 4000;
    qint64 riffExtra = 0;
    bool fmtFirst = true;
};

QByteArray waveBytes(const WaveSpec& w)
{
    const auto u16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    const auto u32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    const quint16 align = quint16(w.channels * (w.bits / 8));
    const QByteArray fmt = "fmt " + u32(16) + u16(w.format) + u16(w.channels) + u32(w.rate) +
                           u32(w.rate * align) + u16(align) + u16(w.bits);
    const QByteArray data = "data" + u32(quint32(w.dataSize)) + QByteArray(w.holds, '\0');
    const QByteArray body = "WAVE" + (w.fmtFirst ? fmt + data : data + fmt);
    return "RIFF" + u32(quint32(body.size() + w.riffExtra)) + body;
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace

Q_DECLARE_METATYPE(WaveSpec)

class SoundTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void nothingOfTheSoundBackendBeforeTheFirstSound();
    void popupsKeepTheirTimeWithTheRealPlayer_data();
    void popupsKeepTheirTimeWithTheRealPlayer();
    void waveDeviceOpensByBareNameAndFailsQuietly_data();
    void waveDeviceOpensByBareNameAndFailsQuietly();
    void hostileWaveNeverReachesThePlayer_data();
    void hostileWaveNeverReachesThePlayer();
    void fileSwappedAfterTheCheckChangesNothing_data();
    void fileSwappedAfterTheCheckChangesNothing();

private:
    // A quiz at the fourth hint, where wrong answers can follow one another.
    std::unique_ptr<quiz::Mondai2> quizAtHint4();

    QString m_sounds;  // a current folder with the two sound files
    QString m_empty;   // one without them
    QString m_hostile; // one with hostile files of those names, and a FIFO
    testsupport::RecordedSeams m_seams;
};

void SoundTest::initTestCase()
{
    form::setUpApplication(*qApp);
    // The popups play through the wave module the build puts beside the program, as there.
    platform::setWaveModuleFolder(testsupport::outDir());
    // No sound server: the test's own runtime folder has none, and nothing points elsewhere.
    qunsetenv("PULSE_SERVER");
    const QString root = testsupport::scratch();
    m_sounds = root + QStringLiteral("/sounds");
    m_empty = root + QStringLiteral("/nosounds");
    QDir().mkpath(m_sounds);
    QDir().mkpath(m_empty);
    for (const char* f : {"atari.wav", "hazure.wav"}) {
        const QString name = QString::fromLatin1(f);
        QFile::remove(m_sounds + '/' + name);
        QVERIFY(QFile::copy(testsupport::outDir() + '/' + name, m_sounds + '/' + name));
    }
    // A data chunk that claims almost 4 GiB in a 4 KB file, and a format of no channels.
    m_hostile = root + QStringLiteral("/hostile");
    QDir(m_hostile).removeRecursively();
    QDir().mkpath(m_hostile);
    WaveSpec huge;
    huge.dataSize = 0xFFFFFFF0;
    WaveSpec silent;
    silent.channels = 0;
    writeFile(m_hostile + QStringLiteral("/atari.wav"), waveBytes(huge));
    writeFile(m_hostile + QStringLiteral("/hazure.wav"), waveBytes(silent));
    QCOMPARE(::mkfifo(QFile::encodeName(m_hostile + QStringLiteral("/fifo.wav")).constData(), 0600), 0);
    const QString data = root + QStringLiteral("/data");
    QDir().mkpath(data);
    QFile::remove(data + QStringLiteral("/miretonadata.csv"));
    QVERIFY(QFile::copy(testsupport::fixture(QStringLiteral("quiz/miretonadata.csv")),
                        data + QStringLiteral("/miretonadata.csv")));
    data::setDataFolder(data);
}

void SoundTest::init()
{
    m_seams.clear();
    QVERIFY(QDir::setCurrent(m_sounds));
}

std::unique_ptr<quiz::Mondai2> SoundTest::quizAtHint4()
{
    auto w = std::make_unique<quiz::Mondai2>(nullptr, quizTables());
    w->load();
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        return nullptr;
    for (const char* b : {"Command10", "Command11", "Command12", "Command13", "Command14"})
        clickAt(w.get(), w->form(), b);
    return w;
}

// Runs first: the program starts no sound thread and no multimedia backend until a popup
// plays a sound.
void SoundTest::nothingOfTheSoundBackendBeforeTheFirstSound()
{
    QVERIFY(!soundThreadRunning());
    auto w = quizAtHint4();
    QVERIFY(w);
    form::Form& f = w->form();
    const QString answer = f.text("Text1");
    QStringList wrong;
    for (const char* b : {"Command1", "Command2", "Command3", "Command4", "Command5", "Command6", "Command7"})
        if (f.caption(b) != answer)
            wrong << QString::fromLatin1(b);
    QVERIFY(!soundThreadRunning());

    testsupport::ModalWatch popups; // not about their times
    clickAt(w.get(), f, "Check1");
    QVERIFY(!f.isTicked("Check1"));
    clickAt(w.get(), f, wrong[0].toLatin1().constData());
    QCOMPARE(popups.seen, QStringList{QStringLiteral("hazure")});
    QVERIFY(!soundThreadRunning());

    clickAt(w.get(), f, "Check1");
    QVERIFY(f.isTicked("Check1"));
    clickAt(w.get(), f, wrong[1].toLatin1().constData());
    QCOMPARE(popups.seen, QStringList(2, QStringLiteral("hazure")));
    // The thread names itself once it runs, which a popup that closes at once may not wait for.
    QTRY_VERIFY(soundThreadRunning());
}

// With no sound server, and with the sound file there or not, each popup comes up at once,
// stays its time, and no message is shown.
void SoundTest::popupsKeepTheirTimeWithTheRealPlayer_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("correct");
    QTest::newRow("wrong, file there") << "sounds" << false;
    QTest::newRow("correct, file there") << "sounds" << true;
    QTest::newRow("wrong, file missing") << "empty" << false;
    QTest::newRow("correct, file missing") << "empty" << true;
    QTest::newRow("wrong, file of no channels") << "hostile" << false;
    QTest::newRow("correct, file declaring 4 GiB") << "hostile" << true;
}

void SoundTest::popupsKeepTheirTimeWithTheRealPlayer()
{
    QFETCH(QString, folder);
    QFETCH(bool, correct);
    QVERIFY(QDir::setCurrent(folder == u"sounds" ? m_sounds : folder == u"empty" ? m_empty : m_hostile));
    auto w = quizAtHint4();
    QVERIFY(w);
    form::Form& f = w->form();
    QVERIFY(f.isTicked("Check1"));
    const char* button = nullptr;
    for (const char* b : {"Command1", "Command2", "Command3", "Command4", "Command5", "Command6", "Command7"})
        if ((f.caption(b) == f.text("Text1")) == correct)
            button = b;
    QVERIFY(button);

    const PopupTimes t = answerAndTime(w.get(), f, button);
    const int interval = correct ? quiz::kAtariMs : quiz::kHazureMs;
    QCOMPARE(t.name, QString::fromLatin1(correct ? "atari" : "hazure"));
    QVERIFY2(t.shown >= 0 && t.shown < 300, qPrintable(QString::number(t.shown)));
    QVERIFY2(t.closed >= interval && t.closed < interval + 1000, qPrintable(QString::number(t.closed)));
    QVERIFY(m_seams.boxes.isEmpty());
}

void SoundTest::waveDeviceOpensByBareNameAndFailsQuietly_data()
{
    QTest::addColumn<QString>("folder"); // the current folder: "sounds" or "empty"
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<platform::SoundCommand>>("commands");
    QTest::addColumn<int>("mode");
    using M = platform::WaveDevice::Mode;
    using C = platform::SoundCommand;
    const QList<C> play{C::Close, C::Open, C::Play, C::Prev};
    QTest::newRow("bare name in the current folder") << "sounds"
                                                     << "waveaudio"
                                                     << "atari.wav" << play << int(M::Ready);
    QTest::newRow("device type in capitals") << "sounds"
                                             << "WaveAudio"
                                             << "hazure.wav" << play << int(M::Ready);
    // A name of its own: QSoundEffect's cache keeps a name that failed before and says no more.
    QTest::newRow("not in the current folder") << "empty"
                                               << "waveaudio"
                                               << "nothere.wav" << play << int(M::Failed);
    QTest::newRow("not a wave file") << "fixtures"
                                     << "waveaudio"
                                     << "miretonadata.csv" << play << int(M::Failed);
    QTest::newRow("a broken wave file") << "fixtures"
                                        << "waveaudio"
                                        << "broken.wav" << play << int(M::Failed);
    QTest::newRow("a FIFO by that name") << "hostile"
                                         << "waveaudio"
                                         << "fifo.wav" << play << int(M::Failed);
    QTest::newRow("declaring more than the file holds") << "hostile"
                                                        << "waveaudio"
                                                        << "atari.wav" << play << int(M::Failed);
    QTest::newRow("a folder by that name") << "root"
                                           << "waveaudio"
                                           << "sounds" << play << int(M::Failed);
    QTest::newRow("another device type") << "sounds"
                                         << "cdaudio"
                                         << "atari.wav" << play << int(M::NotOpen);
    QTest::newRow("no file name") << "sounds"
                                  << "waveaudio"
                                  << "" << play << int(M::NotOpen);
    QTest::newRow("play without open") << "sounds"
                                       << "waveaudio"
                                       << "atari.wav" << QList<C>{C::Play, C::Prev} << int(M::NotOpen);
    QTest::newRow("closed again") << "sounds"
                                  << "waveaudio"
                                  << "atari.wav" << QList<C>{C::Open, C::Play, C::Close} << int(M::NotOpen);
}

void SoundTest::waveDeviceOpensByBareNameAndFailsQuietly()
{
    QFETCH(QString, folder);
    QFETCH(QString, type);
    QFETCH(QString, file);
    QFETCH(QList<platform::SoundCommand>, commands);
    QFETCH(int, mode);
    const QString dir = folder == QLatin1String("sounds")     ? m_sounds
                        : folder == QLatin1String("empty")    ? m_empty
                        : folder == QLatin1String("hostile")  ? m_hostile
                        : folder == QLatin1String("fixtures") ? testsupport::fixture(QStringLiteral("quiz"))
                                                              : testsupport::scratch();
    QVERIFY(QDir::setCurrent(dir));

    platform::WaveDevice device;
    device.setDeviceType(type);
    device.setFileName(file);
    for (const platform::SoundCommand c : commands)
        device.command(c);
    // Moving away afterwards changes nothing: the name was looked up at "open".
    QVERIFY(QDir::setCurrent(m_empty));
    if (mode == int(platform::WaveDevice::Mode::NotOpen)) {
        QTest::qWait(200);
        QCOMPARE(int(device.mode()), mode);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(int(device.mode()), mode, 5000);
    }
    QVERIFY(m_seams.boxes.isEmpty());
}

void SoundTest::hostileWaveNeverReachesThePlayer_data()
{
    QTest::addColumn<WaveSpec>("wave");
    QTest::addColumn<bool>("playable");
    const auto with = [](auto change) {
        WaveSpec w;
        change(w);
        return w;
    };
    QTest::newRow("plain PCM") << WaveSpec{} << true;
    QTest::newRow("stereo float at 48 kHz")
        << with([](WaveSpec& w) { w.format = 3, w.channels = 2, w.rate = 48000, w.bits = 32; }) << true;
    QTest::newRow("data declaring 0xFFFFFFF0 bytes")
        << with([](WaveSpec& w) { w.dataSize = 0xFFFFFFF0; }) << false;
    QTest::newRow("data one byte beyond the file")
        << with([](WaveSpec& w) { w.dataSize = w.holds + 1; }) << false;
    QTest::newRow("RIFF beyond the file") << with([](WaveSpec& w) { w.riffExtra = 1; }) << false;
    QTest::newRow("no samples") << with([](WaveSpec& w) { w.dataSize = w.holds = 0; }) << false;
    QTest::newRow("no channels") << with([](WaveSpec& w) { w.channels = 0; }) << false;
    QTest::newRow("65535 channels") << with([](WaveSpec& w) { w.channels = 65535; }) << false;
    QTest::newRow("rate 0") << with([](WaveSpec& w) { w.rate = 0; }) << false;
    QTest::newRow("rate 4 GHz") << with([](WaveSpec& w) { w.rate = 4000000000U; }) << false;
    QTest::newRow("0 bits") << with([](WaveSpec& w) { w.bits = 0; }) << false;
    QTest::newRow("compressed format") << with([](WaveSpec& w) { w.format = 2; }) << false;
    QTest::newRow("data before format") << with([](WaveSpec& w) { w.fmtFirst = false; }) << false;
}

void SoundTest::hostileWaveNeverReachesThePlayer()
{
    QFETCH(WaveSpec, wave);
    QFETCH(bool, playable);
    const QByteArray bytes = waveBytes(wave);
    QCOMPARE(platform::isSoundWave(bytes), playable);
    const QString path = writeFile(testsupport::scratch() + QStringLiteral("/checked.wav"), bytes);
    QCOMPARE(platform::isSoundWaveFile(path), playable);
    // Cut anywhere, a playable file is not: some chunk then reaches beyond the end.
    if (playable) {
        for (const qsizetype cut : {qsizetype(0), qsizetype(11), qsizetype(36), bytes.size() - 1})
            QVERIFY2(!platform::isSoundWave(QByteArrayView(bytes).first(cut)),
                     qPrintable(QString::number(cut)));
    }
}

// Between the check and the player, the name may come to stand for another file. The player
// has the bytes that were checked, so it never meets what was swapped in.
void SoundTest::fileSwappedAfterTheCheckChangesNothing_data()
{
    QTest::addColumn<QByteArray>("swappedIn"); // empty: the file is removed
    WaveSpec huge;
    huge.dataSize = 0xFFFFFFF0;
    huge.holds = 0;
    huge.riffExtra = 0xFFFFFFF0 - 36 - 8;
    QTest::newRow("a header claiming 4 GB") << waveBytes(huge);
    QTest::newRow("removed") << QByteArray();
    QTest::newRow("not a wave") << QByteArray("RIFF");
}

void SoundTest::fileSwappedAfterTheCheckChangesNothing()
{
    QFETCH(QByteArray, swappedIn);
    const QString dir = testsupport::scratch() + QStringLiteral("/swap");
    QDir().mkpath(dir);
    const QString name =
        QStringLiteral("swapped%1.wav").arg(QTest::currentDataTag()[0] == 'a' ? 1 : swappedIn.size());
    writeFile(dir + '/' + name, waveBytes(WaveSpec{}));
    QVERIFY(QDir::setCurrent(dir));
    std::atomic<int> swaps = 0;
    platform::WaveDevice::setCheckedHook([&](const QString& path) {
        QFile::remove(path);
        if (!swappedIn.isEmpty())
            writeFile(path, swappedIn);
        ++swaps;
    });
    platform::WaveDevice device;
    device.setDeviceType(QStringLiteral("waveaudio"));
    device.setFileName(name);
    device.command(platform::SoundCommand::Open);
    device.command(platform::SoundCommand::Play);
    QTRY_COMPARE_WITH_TIMEOUT(int(device.mode()), int(platform::WaveDevice::Mode::Ready), 5000);
    platform::WaveDevice::setCheckedHook({});
    QCOMPARE(swaps.load(), 1);
    device.command(platform::SoundCommand::Close);
    QVERIFY(QDir::setCurrent(m_empty));
}

QTEST_MAIN(SoundTest)
#include "test_sound.moc"
