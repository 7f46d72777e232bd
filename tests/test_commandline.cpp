#include "testsupport.h"

#include <QProcess>
#include <QTest>

// The program itself, started as a user would from a terminal: no display is needed to ask
// it for help or its version, and a start without one ends with a word, not an abort.
class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void answersWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString version = QStringLiteral("ミレトナ (miretona) Ver.1.20\n");
        const QString report = QStringLiteral("不具合の報告先: ");
        const QString usage = QStringLiteral("使い方: miretona [-h | --help] [-v | --version]\n");
        const QString noDisplay =
            QStringLiteral("miretona: 画面（ディスプレイ）に接続できないため、起動できません。\n");
        // clang-format off
        QTest::newRow("--help")          << QStringList{"--help"}    << 0 << usage + version << "";
        QTest::newRow("-h")              << QStringList{"-h"}        << 0 << usage + version << "";
        QTest::newRow("--version")       << QStringList{"--version"} << 0 << version + report << "";
        QTest::newRow("-v")              << QStringList{"-v"}        << 0 << version + report << "";
        QTest::newRow("Qt's option kept") << QStringList{"-platform", "offscreen", "--version"} << 0 << version + report << "";
        QTest::newRow("unknown option")  << QStringList{"--bogus"}   << 2 << "" << "miretona: 不明なオプションです: --bogus\n" + usage;
        QTest::newRow("unknown letter")  << QStringList{"-x"}        << 2 << "" << "miretona: 不明なオプションです: -x\n" + usage;
        QTest::newRow("an argument")     << QStringList{"data.csv"}  << 2 << "" << "miretona: 引数は受け付けません: data.csv\n" + usage;
        QTest::newRow("no display")      << QStringList{}            << 1 << "" << noDisplay;
        QTest::newRow("a display gone")  << QStringList{"-display", ":987654"} << 1 << "" << noDisplay;
        // clang-format on
    }
    void answersWithoutADisplay()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcess program;
        auto env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(testsupport::outDir());
        program.start(testsupport::outDir() + QStringLiteral("/miretona"), args);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        const QString gotOut = QString::fromUtf8(program.readAllStandardOutput());
        const QString gotErr = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(out.isEmpty() ? gotOut.isEmpty() : gotOut.startsWith(out), qPrintable(gotOut));
        QCOMPARE(gotErr, err);
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "test_commandline.moc"
