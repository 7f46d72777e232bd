#include "gui.h"
#include "seams.h"
#include "testsupport.h"

#include "data/loaddata.h"
#include "data/studytables.h"
#include "form/fonts.h"
#include "form/form.h"
#include "platform/msgbox.h"
#include "platform/sound/wavedevice.h"
#include "quiz/mondai2.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QTimer>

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

} // namespace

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

private:
    // A quiz at the fourth hint, where wrong answers can follow one another.
    std::unique_ptr<quiz::Mondai2> quizAtHint4();

    QString m_sounds; // a current folder with the two sound files
    QString m_empty;  // one without them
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
    QTest::addColumn<bool>("filesThere");
    QTest::addColumn<bool>("correct");
    QTest::newRow("wrong, file there") << true << false;
    QTest::newRow("correct, file there") << true << true;
    QTest::newRow("wrong, file missing") << false << false;
    QTest::newRow("correct, file missing") << false << true;
}

void SoundTest::popupsKeepTheirTimeWithTheRealPlayer()
{
    QFETCH(bool, filesThere);
    QFETCH(bool, correct);
    QVERIFY(QDir::setCurrent(filesThere ? m_sounds : m_empty));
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
    const int interval = correct ? 1200 : 700;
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

QTEST_MAIN(SoundTest)
#include "test_sound.moc"
