/*
 * Two table-driven tests cover how the program starts. One launches the built executable as a
 * child process under a controlled environment and compares its exit code, standard output and
 * standard error with each row. The other starts nothing: it hands app::runsThroughX an argument
 * list and a lookup over a made-up environment, and compares the boolean answer. Each _data slot
 * fills the table that the slot of the same name fetches by column name, so names and types must
 * agree between the two.
 */
#include "testsupport.h"

#include "app/commandline.h"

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
        // The expected texts are spelled out in full, so a change to the program's version or
        // wording has to be made here too.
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
        // The option and its value must not be refused as unknown or as a stray argument; the
        // answer is the same as for --version alone.
        QTest::newRow("Qt's option kept") << QStringList{"-platform", "offscreen", "--version"} << 0 << version + report << "";
        QTest::newRow("unknown option")  << QStringList{"--bogus"}   << 2 << "" << "miretona: 不明なオプションです: --bogus\n" + usage;
        QTest::newRow("unknown letter")  << QStringList{"-x"}        << 2 << "" << "miretona: 不明なオプションです: -x\n" + usage;
        QTest::newRow("an argument")     << QStringList{"data.csv"}  << 2 << "" << "miretona: 引数は受け付けません: data.csv\n" + usage;
        QTest::newRow("no display")      << QStringList{}            << 1 << "" << noDisplay;
        // Here the display is named on the command line, so removing DISPLAY from the environment
        // does not cover this case.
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
        // Replaces any platform inherited from the test run; with offscreen, for example, the
        // start without a display would not fail as the last rows expect.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(testsupport::outDir());
        program.start(testsupport::outDir() + QStringLiteral("/miretona"), args);
        // Also false when the executable could not be started, so a missing program fails here.
        QVERIFY(program.waitForFinished(20000));
        // Checked before the exit code, which means something only after a normal exit; an abort
        // shows up as CrashExit.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        const QString gotOut = QString::fromUtf8(program.readAllStandardOutput());
        const QString gotErr = QString::fromUtf8(program.readAllStandardError());
        // Standard output is compared by its start, since the report line goes on after the
        // expected text. Every string starts with an empty one, so rows expecting nothing need the
        // separate test.
        QVERIFY2(out.isEmpty() ? gotOut.isEmpty() : gotOut.startsWith(out), qPrintable(gotOut));
        QCOMPARE(gotErr, err);
    }

    // In a Wayland session the program asks for X (through the session's X server) unless a
    // platform was chosen or there is no X server to go to.
    void runsThroughXInAWaylandSessionOnly_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("env"); // NAME=value
        QTest::addColumn<bool>("throughX");
        const QStringList wayland{"WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland", "DISPLAY=:1"};
        // clang-format off
        QTest::newRow("Wayland session")        << QStringList{} << wayland << true;
        QTest::newRow("only WAYLAND_DISPLAY")   << QStringList{} << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:1"} << true;
        QTest::newRow("only the session type")  << QStringList{} << QStringList{"XDG_SESSION_TYPE=wayland", "DISPLAY=:1"} << true;
        QTest::newRow("X session")              << QStringList{} << QStringList{"XDG_SESSION_TYPE=x11", "DISPLAY=:0"} << false;
        // Without DISPLAY the answer is false, although both signs of a Wayland session are there.
        QTest::newRow("no X server")            << QStringList{} << QStringList{"WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland"} << false;
        QTest::newRow("QT_QPA_PLATFORM chosen") << QStringList{} << wayland + QStringList{"QT_QPA_PLATFORM=wayland"} << false;
        QTest::newRow("-platform chosen")       << QStringList{"-platform", "wayland"} << wayland << false;
        QTest::newRow("--platform chosen")      << QStringList{"--platform", "wayland"} << wayland << false;
        QTest::newRow("-platform= chosen")      << QStringList{"-platform=wayland"} << wayland << false;
        // clang-format on
    }
    void runsThroughXInAWaylandSessionOnly()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, env);
        QFETCH(bool, throughX);
        // Looks a name up in the row's list in place of the real environment. The "=" belongs to
        // the prefix so that only the whole name matches: "DISPLAY" finds "DISPLAY=:1" and yields
        // ":1", but passes over "WAYLAND_DISPLAY=wayland-0".
        const auto read = [&env](const char* name) {
            const QString prefix = QString::fromLatin1(name) + QLatin1Char('=');
            for (const QString& e : env)
                if (e.startsWith(prefix))
                    return e.mid(prefix.size()).toUtf8();
            // An unset variable reads as an empty array, of the same type as the other return, as
            // the lambda's deduced type requires.
            return QByteArray();
        };
        QCOMPARE(app::runsThroughX(args, read), throughX);
    }
};

// Creates a QCoreApplication only, so the test itself runs without a display.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "test_commandline.moc"
