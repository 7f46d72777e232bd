/*
 * Checks that a single copy of the program runs per login session, both from outside and from
 * inside one process. The outside tests start the lockprobe program with a made-up environment,
 * read the one-line answer it prints (run, refused or unchecked) and keep the first probe alive
 * while a second one asks, because the lock lasts only as long as its holder. The inside tests
 * call platform::privateFolder and platform::SingleInstance directly on folders they have
 * prepared. Folders come from the test's scratch area and are wiped before use, and the probe
 * tests use display numbers of their own, so one case cannot meet a lock held in another.
 */
#include "platform/lockfolder.h"
#include "platform/singleinstance.h"

#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <memory>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The probe is looked for beside the test binary, so the two must be built into the same folder.
QString probePath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/lockprobe"); }

// A folder of this test's scratch, made afresh with the given mode.
QString freshFolder(const QString& name, mode_t mode = 0700)
{
    const QString path = testsupport::scratch() + QLatin1Char('/') + name;
    QDir(path).removeRecursively();
    // Removing a folder does not take away a link or a plain file of that name, which an earlier
    // row may have left; mkpath and the link calls need the name to be free.
    QFile::remove(path);
    // mkpath creates the folder with a mode cut down by the umask, so chmod follows to set the
    // exact bits, the sticky bit in 01777 included.
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

// The environment of a copy started on `display` (and in login session `session`, when
// given). With no runtime folder, /run/user and /tmp are moved into `roots` (see lockprobe),
// so that no copy ever uses the real user's folders.
struct Start {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QStringList args;

    explicit Start(const QString& display, const QString& session = {})
    {
        // These are dropped first so that the desktop the tests happen to run on cannot decide
        // which session a probe thinks it is in.
        for (const char* var : {"XDG_SESSION_ID", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(var));
        // The name alone picks the variable: wayland-19 goes into WAYLAND_DISPLAY, :14.0 or
        // localhost:15.0 into DISPLAY, and the other one stays unset.
        if (display.startsWith(QLatin1String("wayland")))
            env.insert(QStringLiteral("WAYLAND_DISPLAY"), display);
        else
            env.insert(QStringLiteral("DISPLAY"), display);
        if (!session.isEmpty())
            env.insert(QStringLiteral("XDG_SESSION_ID"), session);
    }
    // Changes this Start in place and returns it. An empty `cache` means the probe is to know of
    // no cache folder at all.
    Start& withoutRuntimeFolder(const QString& roots, const QString& cache)
    {
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        if (cache.isEmpty()) {
            // HOME has to go as well, since a cache folder can be derived from it when
            // XDG_CACHE_HOME is unset.
            env.remove(QStringLiteral("XDG_CACHE_HOME"));
            env.remove(QStringLiteral("HOME"));
        } else {
            env.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
        }
        args << QStringLiteral("--roots=") + roots;
        return *this;
    }
};

// Returns without waiting for the process to be up; the caller must keep the pointer, as
// destroying a QProcess kills what it runs. With `wait` the probe gets an extra argument and is
// sent a line by burst() before its answer is read.
std::unique_ptr<QProcess> startProbe(const Start& start, bool wait = false)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(start.env);
    p->start(probePath(), wait ? start.args + QStringList{QStringLiteral("wait")} : start.args);
    return p;
}

QString answer(QProcess& p)
{
    // Output that has already been buffered is checked first, because waitForReadyRead waits for
    // new data and would run into its ten seconds. The text given on failure equals none of the
    // expected answers, so the comparison in the caller fails and shows it.
    if (!p.canReadLine() && !p.waitForReadyRead(10000))
        return QStringLiteral("(no answer)");
    return QString::fromLatin1(p.readLine()).trimmed();
}

void finish(QProcess& p)
{
    // End of input is the sign for the probe to leave; one that has not gone after ten seconds is
    // killed so that the test run cannot hang.
    p.closeWriteChannel();
    if (!p.waitForFinished(10000))
        p.kill();
}

// Starts `copies` probes at the same instant; returns how many run and how many are refused.
std::pair<int, int> burst(const Start& start, int copies)
{
    // Works in separate passes over all the probes: start, wait until started, release, read,
    // finish. Waiting for the slowest before the first release keeps start-up time from spreading
    // the attempts out.
    std::vector<std::unique_ptr<QProcess>> probes;
    for (int i = 0; i < copies; ++i)
        probes.push_back(startProbe(start, true));
    // The pair {-1, -1} matches no expected count, so a probe that fails to start fails the test.
    for (auto& p : probes)
        if (!p->waitForStarted(10000))
            return {-1, -1};
    for (auto& p : probes)
        p->write("go\n");
    // An answer other than run or refused is counted in neither number, so the two then add up to
    // less than `copies`.
    int runs = 0, refusals = 0;
    for (auto& p : probes) {
        const QString a = answer(*p);
        runs += a == QLatin1String("run");
        refusals += a == QLatin1String("refused");
    }
    // No probe is finished until all the answers are in. If the holder left earlier, a slower
    // probe could take the freed lock and a correct run would count two.
    for (auto& p : probes)
        finish(*p);
    return {runs, refusals};
}

// The folder the other user made: open to all, a link to a folder of theirs, or (as root,
// the only one who can give a folder away) a private folder that belongs to someone else.
enum class Hostile { None, OpenToAll, Link, OtherOwner };

// Puts the given kind of folder at `path` and returns whether that worked, so callers must check
// it. The parent must exist and `path` must be free, or making the link fails.
bool plant(const QString& path, Hostile kind)
{
    switch (kind) {
    case Hostile::None:
        return true;
    case Hostile::OpenToAll:
        QDir().mkpath(path);
        return ::chmod(QFile::encodeName(path).constData(), 0777) == 0;
    case Hostile::Link:
        // The target is private and belongs to the test's own user, so being a link is the only
        // thing wrong with it.
        return QFile::link(freshFolder(QStringLiteral("theirs")), path);
    case Hostile::OtherOwner:
        QDir().mkpath(path);
        // The mode is kept at 0700 so that the owner is the only thing wrong; the chown succeeds
        // only for root, which is why the calling test skips these rows otherwise.
        return ::chmod(QFile::encodeName(path).constData(), 0700) == 0 &&
               ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
    }
    return false;
}

} // namespace

// Lets Hostile be a column type in the test tables; it must stand at global scope and before the
// first use with addColumn or QFETCH.
Q_DECLARE_METATYPE(Hostile)

class SingleCopyTest : public QObject {
    Q_OBJECT
private slots:
    // `second` is the answer expected from the second copy while the first is still running; the
    // first must answer run in all the rows.
    void oneCopyPerLoginSession_data()
    {
        QTest::addColumn<QString>("firstDisplay");
        QTest::addColumn<QString>("firstSession");
        QTest::addColumn<QString>("secondDisplay");
        QTest::addColumn<QString>("secondSession");
        QTest::addColumn<QString>("second");
        // clang-format off
        QTest::newRow("two displays")            << ":11" << "" << ":12"   << "" << "run";
        QTest::newRow("one display")             << ":13" << "" << ":13"   << "" << "refused";
        // The number after the dot is a screen of the same display, so :14.0 and :14.1 share one
        // lock.
        QTest::newRow("other screen, one display") << ":14.0" << "" << ":14.1" << "" << "refused";
        // A host name makes it a different display even though the number 15 is the same.
        QTest::newRow("remote display")          << "localhost:15.0" << "" << ":15" << "" << "run";
        // Here and in the next two rows the unix prefix names the local machine, so unix:45 and
        // :45 are one display, and so are unix/:46 and :46.0.
        QTest::newRow("unix host, one display")  << "unix:45" << "" << ":45" << "" << "refused";
        QTest::newRow("unix protocol, one display") << "unix/:46" << "" << ":46.0" << "" << "refused";
        QTest::newRow("unix host, other screen") << "unix:47.1" << "" << ":47" << "" << "refused";
        // The session id outweighs the display: c1 and c2 on one display both run, while in the
        // next row c3 on two displays is refused.
        QTest::newRow("two sessions")            << ":16" << "c1" << ":16" << "c2" << "run";
        QTest::newRow("one session")             << ":17" << "c3" << ":18" << "c3" << "refused";
        QTest::newRow("one Wayland display")     << "wayland-19" << "" << "wayland-19" << "" << "refused";
        // The second name is what the first becomes if only the slashes are written as _2F. Both
        // must run, so the escaping has to keep an underscore in the input apart from one it adds.
        QTest::newRow("odd characters")          << ":20/../x" << "" << ":20_2F.._2Fx" << "" << "run";
        // clang-format on
    }
    void oneCopyPerLoginSession()
    {
        QFETCH(QString, firstDisplay);
        QFETCH(QString, firstSession);
        QFETCH(QString, secondDisplay);
        QFETCH(QString, secondSession);
        QFETCH(QString, second);
        auto first = startProbe(Start(firstDisplay, firstSession));
        QCOMPARE(answer(*first), QStringLiteral("run"));
        // The first probe is still holding its lock here; finishing it before this answer is read
        // would make every row say run.
        auto other = startProbe(Start(secondDisplay, secondSession));
        QCOMPARE(answer(*other), second);
        finish(*other);
        finish(*first);
    }

    // SIGKILL leaves the holder no chance to clean up, so the lock has to come free with the death
    // of the process, whatever file remains behind.
    void killNineFreesTheLock()
    {
        const Start start(QStringLiteral(":21"));
        auto first = startProbe(start);
        QCOMPARE(answer(*first), QStringLiteral("run"));
        auto second = startProbe(start);
        QCOMPARE(answer(*second), QStringLiteral("refused"));
        finish(*second);

        ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
        // The third copy may start only once the first is really gone, or it could be refused by a
        // lock about to be released.
        QVERIFY(first->waitForFinished(10000));
        auto third = startProbe(start);
        QCOMPARE(answer(*third), QStringLiteral("run"));
        finish(*third);
    }

    void ofManyStartedAtOnceExactlyOneRuns_data()
    {
        QTest::addColumn<bool>("withRuntimeDir");
        QTest::newRow("XDG_RUNTIME_DIR set") << true;
        QTest::newRow("XDG_RUNTIME_DIR unset") << false;
    }
    void ofManyStartedAtOnceExactlyOneRuns()
    {
        QFETCH(bool, withRuntimeDir);
        // The two rows use different displays, and the second also swaps the runtime folder for
        // the fallback folders under scratch.
        Start start(withRuntimeDir ? QStringLiteral(":22") : QStringLiteral(":23"));
        if (!withRuntimeDir)
            start.withoutRuntimeFolder(freshFolder(QStringLiteral("burst-roots")),
                                       freshFolder(QStringLiteral("burst-cache")));
        // A race shows up only now and then, hence the repeats: 50 bursts of 20 make 1000 starts,
        // and in each burst 1 must run and 19 be refused. The folders are not emptied in between,
        // so later bursts also meet what earlier ones left.
        constexpr int kBursts = 50, kCopies = 20;
        for (int i = 0; i < kBursts; ++i) {
            const auto [runs, refusals] = burst(start, kCopies);
            QCOMPARE(runs, 1);
            QCOMPARE(refusals, kCopies - 1);
        }
    }

    // Another user creates the folders this user's lock would fall back to before any copy
    // starts: one copy per session still holds, and when nothing private is left the program
    // still starts rather than refusing every start, and knows that it could not tell.
    void anotherUsersFolderNeitherSplitsNorBlocks_data()
    {
        // `cacheKnown` false starts the probe with no cache folder to fall back to; `second` is
        // again the second copy's answer.
        QTest::addColumn<Hostile>("inTmp");
        QTest::addColumn<Hostile>("inCache");
        QTest::addColumn<bool>("cacheKnown");
        QTest::addColumn<QString>("second");
        // clang-format off
        QTest::newRow("tmp open to all")          << Hostile::OpenToAll  << Hostile::None       << true  << "refused";
        QTest::newRow("tmp a link")               << Hostile::Link       << Hostile::None       << true  << "refused";
        QTest::newRow("tmp someone else's")       << Hostile::OtherOwner << Hostile::None       << true  << "refused";
        QTest::newRow("tmp open, no cache")       << Hostile::OpenToAll  << Hostile::None       << false << "unchecked";
        QTest::newRow("tmp someone else's, no cache") << Hostile::OtherOwner << Hostile::None << false << "unchecked";
        QTest::newRow("tmp a link, no cache")     << Hostile::Link       << Hostile::None       << false << "unchecked";
        QTest::newRow("cache open to all")        << Hostile::None       << Hostile::OpenToAll  << true  << "refused";
        QTest::newRow("cache a link")             << Hostile::None       << Hostile::Link       << true  << "refused";
        QTest::newRow("cache and tmp open to all") << Hostile::OpenToAll << Hostile::OpenToAll  << true  << "unchecked";
        QTest::newRow("no cache, tmp free")       << Hostile::None       << Hostile::None       << false << "refused";
        // clang-format on
    }
    void anotherUsersFolderNeitherSplitsNorBlocks()
    {
        QFETCH(Hostile, inTmp);
        QFETCH(Hostile, inCache);
        QFETCH(bool, cacheKnown);
        QFETCH(QString, second);
        if ((inTmp == Hostile::OtherOwner || inCache == Hostile::OtherOwner) && ::getuid() != 0)
            QSKIP("only root can give a folder to another user");
        // The order matters: making hostile-roots afresh wipes whatever is below it, so its tmp
        // folder has to come second.
        const QString roots = freshFolder(QStringLiteral("hostile-roots"));
        // Mode 01777 is that of a real /tmp: anyone may create entries, but the sticky bit stops
        // them from removing or renaming those of others.
        const QString tmp = freshFolder(QStringLiteral("hostile-roots/tmp"), 01777);
        const QString cache = freshFolder(QStringLiteral("hostile-cache"));
        // These paths must match the ones the program itself picks, or the planted folder would
        // never be met. For user 1000 the one in tmp is miretona-1000.
        QVERIFY(plant(tmp + QStringLiteral("/miretona-") + QString::number(::getuid()), inTmp));
        QVERIFY(plant(cache + QStringLiteral("/miretona"), inCache));
        Start start(QStringLiteral(":24"));
        start.withoutRuntimeFolder(roots, cacheKnown ? cache : QString());

        auto first = startProbe(start);
        // Where nothing can be checked the first copy already answers unchecked, as does the
        // second; otherwise the first runs normally.
        QCOMPARE(answer(*first), second == QLatin1String("unchecked") ? second : QStringLiteral("run"));
        auto other = startProbe(start);
        QCOMPARE(answer(*other), second);
        finish(*other);
        finish(*first);
        // The burst repeats the check under a race, to show that simultaneous copies also settle
        // on the same fallback folder. It needs the two probes above finished, or all 20 would be
        // refused.
        if (second == QLatin1String("refused")) {
            const auto [runs, refusals] = burst(start, 20);
            QCOMPARE(runs, 1);
            QCOMPARE(refusals, 19);
        }
    }

    void onlyAPrivateFolderOfOurOwnIsUsed_data()
    {
        // The values in the rows are cast to mode_t because Qt Test requires their type to match
        // the column's, and a bare octal literal is an int.
        QTest::addColumn<mode_t>("mode");
        QTest::addColumn<mode_t>("parentMode");
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("ours");
        QTest::addColumn<bool>("used");
        // clang-format off
        QTest::newRow("private")                 << mode_t(0700) << mode_t(0755) << false << true  << true;
        // Reading is harmless here; what rules a folder out is that someone else can write in it,
        // as with 0770 and 0777 below.
        QTest::newRow("readable by others")      << mode_t(0755) << mode_t(0755) << false << true  << true;
        QTest::newRow("group can write")         << mode_t(0770) << mode_t(0755) << false << true  << false;
        QTest::newRow("all can write")           << mode_t(0777) << mode_t(0755) << false << true  << false;
        QTest::newRow("a link to a private one") << mode_t(0700) << mode_t(0755) << true  << true  << false;
        QTest::newRow("not ours")                << mode_t(0700) << mode_t(0755) << false << false << false;
        // Whoever can write in the parent can rename the folder and put another in its place,
        // whatever its own mode. The sticky bit in the next row prevents that, so there the folder
        // is used.
        QTest::newRow("in a folder all can write") << mode_t(0700) << mode_t(0777) << false << true << false;
        QTest::newRow("in a sticky folder")      << mode_t(0700) << mode_t(01777) << false << true << true;
        // clang-format on
    }
    void onlyAPrivateFolderOfOurOwnIsUsed()
    {
        QFETCH(mode_t, mode);
        QFETCH(mode_t, parentMode);
        QFETCH(bool, link);
        QFETCH(bool, ours);
        QFETCH(bool, used);
        const QString parent = freshFolder(QStringLiteral("candidates"), parentMode);
        const QString fallback = freshFolder(QStringLiteral("fallback"));
        QString folder = parent + QStringLiteral("/lock");
        if (link) {
            QVERIFY(QFile::link(freshFolder(QStringLiteral("link-target"), mode), folder));
        } else {
            QVERIFY(QDir().mkdir(folder));
            // The mode passes through the umask on mkdir, so it is set again exactly; a umask of
            // 022 would otherwise turn the 0777 case into an acceptable 0755.
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode), 0);
        }
        platform::LockPlace place;
        place.folders = {{folder, false}, {fallback, false}};
        // Instead of giving the folder away, which takes root, the row claims a different user as
        // the rightful owner.
        place.owner = ours ? ::getuid() : ::getuid() + 1;
        // A rejected first folder leads to the fallback. When the owner is wrong the fallback
        // fails for the same reason, so the result is empty.
        QCOMPARE(platform::privateFolder(place), used ? folder : ours ? fallback : QString());
    }

    // The name becomes a file name, so it must hold no slash and stay short, yet different
    // sessions must not end up with the same one.
    void lockNamesAreSafeAndKeepSessionsApart()
    {
        const QString odd = platform::SingleInstance::lockName(QStringLiteral("h-display-/../x"));
        QVERIFY(!odd.contains(QLatin1Char('/')));
        QVERIFY(odd != platform::SingleInstance::lockName(QStringLiteral("h-display-_2F.._2Fx")));
        const QString longName = platform::SingleInstance::lockName(QString(5000, QLatin1Char('x')));
        QVERIFY(longName.size() < 200);
        // 5000 and 5001 equal letters differ only in length, so merely cutting a long name short
        // would give both the same lock.
        QVERIFY(longName != platform::SingleInstance::lockName(QString(5001, QLatin1Char('x'))));
    }

    // Some other process of this account (a backup, a file manager, a script) holds the lock
    // file, with nothing or a stale number in it: that is no copy of the program. The copy
    // takes the next name, and a second copy is still refused; with every name held, the copy
    // runs and knows that it could not tell.
    void aLockHeldByAnotherProcessIsNoCopy_data()
    {
        // `recorded` is what the foreign holder left in the file, `namesHeld` how many lock names
        // it occupies, and `checked` whether a free name is still left to decide by.
        QTest::addColumn<QByteArray>("recorded");
        QTest::addColumn<int>("namesHeld");
        QTest::addColumn<bool>("checked");
        QTest::newRow("nothing recorded") << QByteArray() << 1 << true;
        QTest::newRow("a stale number") << QByteArray("1\n") << 1 << true;
        QTest::newRow("two names held") << QByteArray("1\n") << 2 << true;
        QTest::newRow("every name held") << QByteArray() << 4 << false;
    }
    void aLockHeldByAnotherProcessIsNoCopy()
    {
        QFETCH(QByteArray, recorded);
        QFETCH(int, namesHeld);
        QFETCH(bool, checked);
        platform::LockPlace place;
        const QString folder = freshFolder(QStringLiteral("foreign"));
        place.folders = {{folder, false}};
        place.session = QStringLiteral("foreign");
        place.owner = ::getuid();
        std::vector<int> held;
        for (int k = 0; k < namesHeld; ++k) {
            QString name = platform::SingleInstance::lockName(place.session);
            // The first name is used as it is; later ones get their number before the last five
            // characters, so for k = 1 a name of 30 characters has -1 after its 25th. This has to
            // follow the program's own scheme, or the wrong files are held.
            if (k > 0)
                name.insert(name.size() - 5, QStringLiteral("-%1").arg(k));
            // O_CLOEXEC keeps a process started meanwhile from inheriting the descriptor, and with
            // it the lock.
            const int fd = ::open(QFile::encodeName(folder + '/' + name).constData(),
                                  O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, recorded.constData(), size_t(recorded.size())), recorded.size());
            // flock belongs to the open file, not to the process, so a lock taken here also shuts
            // out another open of the same file in this process. LOCK_NB makes a clash fail at
            // once instead of hanging the test.
            QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
            held.push_back(fd);
        }
        platform::SingleInstance a(place), b(place);
        // Acquiring succeeds in all the rows; unchecked() tells the two outcomes apart. With four
        // names held b gets in as well, since neither copy can see the other.
        QVERIFY(a.acquire());
        QCOMPARE(!a.unchecked(), checked);
        QCOMPARE(b.acquire(), !checked);
        // The descriptors stay open until both answers are checked, because closing them releases
        // the locks.
        for (const int fd : held)
            ::close(fd);
    }

    // The counterpart to the foreign holder: here the lock is held by a real SingleInstance, so b
    // must be refused rather than move on to the next name, even within one process.
    void inOneProcessASecondHolderIsRefused()
    {
        platform::LockPlace place;
        place.folders = {{freshFolder(QStringLiteral("inproc")), false}};
        place.session = QStringLiteral("in-process");
        place.owner = ::getuid();
        platform::SingleInstance a(place), b(place);
        QVERIFY(a.acquire());
        QVERIFY(!b.acquire());
    }
};

// Sets up a QCoreApplication, which applicationDirPath needs, without requiring a display for the
// test itself.
QTEST_GUILESS_MAIN(SingleCopyTest)
#include "test_singlecopy.moc"
