/*
 * Settles everything that must be known before QApplication exists. The arguments become an
 * optional answer: text for each stream plus an exit code, or nothing when the start should go on.
 * The environment and arguments then decide whether Qt is steered to its xcb platform, which works
 * only before the application object is built. Around that construction, a message handler and the
 * file-level `held` buffer work together: messages pile up there until the watch ends and replays
 * them through the earlier handler.
 */
#include "commandline.h"

#include "version.h"

#include <QCommandLineParser>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace app {
namespace {

// Options QApplication reads itself: accepted here so that they reach it.
// clang-format off
const char* const kQtValueOptions[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "display", "style",
    "stylesheet", "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "geometry",
    "title", "name",
};
const char* const kQtFlagOptions[] = {"reverse", "nograb", "dograb", "sync", "widgetcount"};
// clang-format on

QString usage() { return QStringLiteral("使い方: miretona [-h | --help] [-v | --version]\n"); }

QString versionLine() { return QStringLiteral("ミレトナ (miretona) %1\n").arg(QLatin1String(kVersionText)); }

QString reportLine() { return QStringLiteral("不具合の報告先: %1\n").arg(QString::fromUtf8(kReportTo)); }

QString helpText()
{
    return usage() + versionLine() +
           QStringLiteral("7つの水溶液の性質を、表・暗記練習・４ヒントクイズで学ぶ理科の学習ソフトです。\n"
                          "データファイル miretonadata.csv を、プログラムと同じフォルダーから読みます。\n\n"
                          "オプション:\n"
                          "  -h, --help     この説明を表示して終了します。\n"
                          "  -v, --version  バージョンを表示して終了します。\n\n") +
           reportLine();
}

void print(std::FILE* to, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), to);
    // Flushed at once because std::_Exit, which follows the call in holdMessage, need not flush
    // streams.
    std::fflush(to);
}

// Qt's messages while the display is being opened, held until it is open.
struct Held {
    QtMessageHandler previous = nullptr;
    std::vector<std::pair<QtMsgType, QString>> messages;
};
// Non-null exactly while a watch is running. A Qt message handler is a plain function without an
// object, so its state lives here, and there is room for one watch at a time.
std::unique_ptr<Held> held;

void holdMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // Qt aborts once a handler returns from a fatal message, so this branch must not return. _Exit
    // also skips static destructors and drops the messages held so far.
    if (type == QtFatalMsg) {
        print(stderr, QStringLiteral("miretona: 画面（ディスプレイ）に接続できないため、起動できません。\n"));
        std::_Exit(1);
    }
    held->messages.emplace_back(type, text);
}

} // namespace

std::optional<CommandLineAnswer> readCommandLine(const QStringList& args)
{
    QCommandLineParser parser;
    // Qt's options are written with one dash ("-platform xcb").
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(
        QStringList{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    // The value name makes the parser take the next word as the option's value. Without it, the
    // "xcb" of "-platform xcb" would count as a positional argument and be refused below.
    for (const char* name : kQtValueOptions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), {}, QStringLiteral("value")));
    for (const char* name : kQtFlagOptions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name)));

    // parse() reports failure by its result, where process() would print and exit by itself. A
    // failure wins over help: "--help --bogus" ends with 2.
    if (!parser.parse(args)) {
        // Said as it was written: "-x", "--bogus" or "-bogus".
        QString what = parser.errorText();
        // Other errors, such as a missing value after "-platform", name no unknown option and keep
        // Qt's own text.
        if (!parser.unknownOptionNames().isEmpty()) {
            const QString name = parser.unknownOptionNames().first();
            what = QStringLiteral("-") + name;
            // The parser gives the name without dashes, so the arguments are searched for the
            // spelling: for "--bogus=3" the name is "bogus", and the part before "=" gives
            // "--bogus".
            for (const QString& arg : args.mid(1))
                if (arg.startsWith(QLatin1Char('-')) && arg.section(QLatin1Char('='), 0, 0).endsWith(name))
                    what = arg.section(QLatin1Char('='), 0, 0);
            what = QStringLiteral("不明なオプションです: ") + what;
        }
        return CommandLineAnswer{2, {}, QStringLiteral("miretona: ") + what + QLatin1Char('\n') + usage()};
    }
    // Tested before version and stray arguments, so "--help foo" still prints the help and ends
    // with 0.
    if (parser.isSet(help))
        return CommandLineAnswer{0, helpText(), {}};
    if (parser.isSet(version))
        return CommandLineAnswer{0, versionLine() + reportLine(), {}};
    if (!parser.positionalArguments().isEmpty())
        return CommandLineAnswer{2,
                                 {},
                                 QStringLiteral("miretona: 引数は受け付けません: ") +
                                     parser.positionalArguments().first() + QLatin1Char('\n') + usage()};
    return std::nullopt;
}

std::optional<int> answerCommandLine(int argc, char** argv)
{
    if (argc <= 1)
        return std::nullopt; // the usual start costs nothing
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const auto answer = readCommandLine(args);
    if (!answer)
        return std::nullopt;
    print(stdout, answer->out);
    print(stderr, answer->err);
    return answer->exitCode;
}

DisplayWatch::DisplayWatch()
{
    held = std::make_unique<Held>();
    // Installed only after `held` exists, since holdMessage uses it unchecked.
    held->previous = qInstallMessageHandler(holdMessage);
}

// Covers a watch that ends without opened(); after an earlier call this does nothing, because
// `held` is already null.
DisplayWatch::~DisplayWatch() { opened(); }

void DisplayWatch::opened()
{
    if (!held)
        return;
    // Put back before the replay: otherwise each replayed message would reach holdMessage again
    // and grow the vector being walked.
    qInstallMessageHandler(held->previous);
    for (const auto& [type, text] : held->messages)
        qt_message_output(type, QMessageLogContext(), text);
    held.reset();
}

bool runsThroughX(const QStringList& args, const std::function<QByteArray(const char*)>& env)
{
    if (!env("QT_QPA_PLATFORM").isEmpty())
        return false;
    for (const QString& arg : args)
        if (arg == QLatin1String("-platform") || arg == QLatin1String("--platform") ||
            arg.startsWith(QLatin1String("-platform=")) || arg.startsWith(QLatin1String("--platform=")))
            return false;
    const bool wayland = env("XDG_SESSION_TYPE") == "wayland" || !env("WAYLAND_DISPLAY").isEmpty();
    // With WAYLAND_DISPLAY=wayland-0 and DISPLAY=:0 this is true; with DISPLAY empty or unset it
    // is false.
    return wayland && !env("DISPLAY").isEmpty();
}

void preferX(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // QApplication reads this variable while being constructed, so a later call would have no
    // effect.
    if (runsThroughX(args, [](const char* name) { return qgetenv(name); }))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

} // namespace app
