#include "platform/singleinstance.h"

#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <memory>
#include <signal.h>
#include <sys/stat.h>
#include <vector>

namespace {

QString probePath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/lockprobe"); }

std::unique_ptr<QProcess> startProbe(const QStringList& args, const QProcessEnvironment& env)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    p->start(probePath(), args);
    return p;
}

QString answer(QProcess& p)
{
    if (!p.canReadLine() && !p.waitForReadyRead(10000))
        return QStringLiteral("(no answer)");
    return QString::fromLatin1(p.readLine()).trimmed();
}

void finish(QProcess& p)
{
    p.closeWriteChannel();
    if (!p.waitForFinished(10000))
        p.kill();
}

} // namespace

class SingleCopyTest : public QObject {
    Q_OBJECT
private slots:
    void secondCopyIsRefusedAndKillNineFreesTheLock()
    {
        const auto env = QProcessEnvironment::systemEnvironment();
        auto first = startProbe({}, env);
        QCOMPARE(answer(*first), QStringLiteral("run"));
        auto second = startProbe({}, env);
        QCOMPARE(answer(*second), QStringLiteral("refused"));
        finish(*second);

        ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
        QVERIFY(first->waitForFinished(10000));
        auto third = startProbe({}, env);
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
        auto env = QProcessEnvironment::systemEnvironment();
        if (!withRuntimeDir)
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        constexpr int kBursts = 50, kCopies = 20;
        for (int burst = 0; burst < kBursts; ++burst) {
            std::vector<std::unique_ptr<QProcess>> copies;
            for (int i = 0; i < kCopies; ++i)
                copies.push_back(startProbe({QStringLiteral("wait")}, env));
            for (auto& p : copies)
                QVERIFY(p->waitForStarted(10000));
            for (auto& p : copies)
                p->write("go\n");
            int runs = 0, refusals = 0;
            for (auto& p : copies) {
                const QString a = answer(*p);
                runs += a == QLatin1String("run");
                refusals += a == QLatin1String("refused");
            }
            for (auto& p : copies)
                finish(*p);
            QCOMPARE(runs, 1);
            QCOMPARE(refusals, kCopies - 1);
        }
    }

    void runtimeFolderOthersCanWriteIsNotUsed()
    {
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        const QString open = testsupport::scratch() + QStringLiteral("/open-to-all");
        QDir().mkpath(open);
        ::chmod(QFile::encodeName(open).constData(), 0777);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open));
        const QString chosen = platform::SingleInstance::runtimeFolder();
        qputenv("XDG_RUNTIME_DIR", saved);
        QVERIFY(!chosen.isEmpty());
        QVERIFY(chosen != open);
        QCOMPARE(platform::SingleInstance::runtimeFolder(), QFile::decodeName(saved));
    }

    void inOneProcessASecondHolderIsRefused()
    {
        const QString folder = testsupport::scratch() + QStringLiteral("/inproc");
        QDir().mkpath(folder);
        platform::SingleInstance a(folder), b(folder);
        QVERIFY(a.acquire());
        QVERIFY(!b.acquire());
    }
};

QTEST_GUILESS_MAIN(SingleCopyTest)
#include "test_singlecopy.moc"
