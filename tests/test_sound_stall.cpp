#include "gui.h"
#include "testsupport.h"

#include "data/loaddata.h"
#include "data/studytables.h"
#include "form/fonts.h"
#include "form/form.h"
#include "platform/sound/wavedevice.h"
#include "quiz/mondai2.h"
#include "quiz/popup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

// A sound server that takes the connection and then never says a word, as a stopped one
// does. QSoundEffect on the windows' thread would hang there for about 30 s. This program
// ends with its sound thread still held; ctest gives it less time than that, so the end
// must not wait for the thread either.
namespace {
data::StudyTables& quizTables()
{
    static data::StudyTables t; // what the main window keeps for the quiz window kind
    return t;
}

} // namespace

class SoundStallTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void popupsAndWindowGoOnWhileTheServerIsSilent();
    void cleanupTestCase();

private:
    int m_server = -1; // left open to the very end: closing it would set the thread free
    QByteArray m_folder;
};

void SoundStallTest::initTestCase()
{
    form::setUpApplication(*qApp);
    // The popups and the probe below share one copy of the wave device and its sound thread.
    platform::setSoundDeviceFactory([](const QString&) { return std::make_unique<platform::WaveDevice>(); });
    // The socket lies in a short folder of its own, whatever the checkout's path: a socket's
    // path has room for about 100 bytes only.
    char folder[] = "/tmp/miretona-pulse-XXXXXX";
    QVERIFY(::mkdtemp(folder));
    m_folder = QByteArray(folder);
    const QByteArray path = m_folder + "/native";
    qputenv("PULSE_SERVER", "unix:" + path);
    m_server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(m_server >= 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    QVERIFY(size_t(path.size()) < sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    QCOMPARE(::bind(m_server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Listening but never accepting: the kernel completes the client's connect, nobody answers.
    QCOMPARE(::listen(m_server, 16), 0);

    const QString data = testsupport::scratch() + QStringLiteral("/data");
    QDir().mkpath(data);
    QFile::remove(data + QStringLiteral("/miretonadata.csv"));
    QVERIFY(QFile::copy(testsupport::fixture(QStringLiteral("quiz/miretonadata.csv")),
                        data + QStringLiteral("/miretonadata.csv")));
    data::setDataFolder(data);
    const QString sounds = testsupport::scratch() + QStringLiteral("/sounds");
    QDir().mkpath(sounds);
    for (const char* f : {"atari.wav", "hazure.wav"}) {
        QFile::remove(sounds + '/' + QLatin1String(f));
        QVERIFY(QFile::copy(testsupport::outDir() + '/' + QLatin1String(f), sounds + '/' + QLatin1String(f)));
    }
    QVERIFY(QDir::setCurrent(sounds));
}

void SoundStallTest::popupsAndWindowGoOnWhileTheServerIsSilent()
{
    quiz::Mondai2 w(nullptr, quizTables());
    w.load();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    form::Form& f = w.form();
    auto click = [&w, &f](const char* name) { testsupport::clickAt(&w, f, name); };
    for (const char* b : {"Command10", "Command11", "Command12", "Command13", "Command14"})
        click(b);
    QVERIFY(f.isTicked("Check1"));

    // The windows' thread keeps ticking all along: the longest gap between ticks.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    sinceTick.start();
    ticker.start(10);

    QStringList wrong;
    const char* correct = nullptr;
    for (const char* b :
         {"Command1", "Command2", "Command3", "Command4", "Command5", "Command6", "Command7"}) {
        if (f.caption(b) == f.text("Text1"))
            correct = b;
        else
            wrong << QString::fromLatin1(b);
    }
    QVERIFY(correct);
    QElapsedTimer clock;
    for (const QString& b : wrong.mid(0, 2)) {
        clock.start();
        click(b.toLatin1().constData());
        QVERIFY2(clock.elapsed() >= quiz::kHazureMs && clock.elapsed() < quiz::kHazureMs + 1000,
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!f.isShown(b.toLatin1().constData()));
    }
    clock.start();
    click(correct);
    QVERIFY2(clock.elapsed() >= quiz::kAtariMs && clock.elapsed() < quiz::kAtariMs + 1000,
             qPrintable(QString::number(clock.elapsed())));
    QVERIFY(f.isReachable("Command10"));
    QVERIFY2(longestGap < 300,
             qPrintable(QStringLiteral("the window stood still for %1 ms").arg(longestGap)));

    // The premise: the sound thread is really held. A file that loads at once elsewhere is
    // still "loading", because the thread that would say so waits for the server.
    platform::WaveDevice probe;
    probe.setDeviceType(QStringLiteral("waveaudio"));
    probe.setFileName(QStringLiteral("atari.wav"));
    probe.command(platform::SoundCommand::Open);
    QTest::qWait(1500);
    QVERIFY2(probe.mode() == platform::WaveDevice::Mode::Loading,
             "the silent server did not hold the sound thread, so this test shows nothing");
}

// The program ends without its destructors (the held sound thread), so the folder goes here.
// The connection made stays open without the socket's name.
void SoundStallTest::cleanupTestCase()
{
    if (m_folder.isEmpty())
        return;
    ::unlink((m_folder + "/native").constData());
    ::rmdir(m_folder.constData());
}

QTEST_MAIN(SoundStallTest)
#include "test_sound_stall.moc"
