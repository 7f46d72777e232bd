/*
 * Starts the data editor, or runs one of its modes that need no window. The command line is
 * settled first: a bad one ends with status 2, and help, version and check each return before the
 * editor is built, in that order of precedence. The check builds its own application object,
 * prints one line for each finding and returns a status drawn from the result. Otherwise the
 * editor window opens on the named or default file and the event loop runs until it ends.
 */
#include "cli.h"
#include "editor.h"

#include "data/loaddata.h"
#include "form/fonts.h"
#include "platform/textlocale.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

void print(FILE* to, const QString& text)
{
    // UTF-8 whatever the locale; no newline is added, so callers bring their own.
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
}

QString usage()
{
    return QStringLiteral(
        "使い方: miretona-data [オプション] [ファイル]\n"
        "ミレトナのデータファイル（miretonadata.csv）を調べたり、編集したりします。\n"
        "ファイルを指定しないと、インストールされているデータファイルを使います。\n"
        "\n"
        "オプション:\n"
        "  --check        ウィンドウを開かずにファイルを調べ、見つかったことを1行ずつ表示します。\n"
        "                 終了コードは 0（問題なし）、1（警告だけ）、2（エラーあり）です。\n"
        "  -h, --help     この説明を表示します。\n"
        "  -v, --version  版数を表示します。\n");
}

} // namespace

int main(int argc, char* argv[])
{
    // The command line is read before any window system is touched, so that --help, --version
    // and --check work without a display.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    // Makes "-check" mean "--check"; by default Qt would split it into -c, -h, -e, -c and -k.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption check(QStringLiteral("check"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOptions({check, help, version});
    parser.addPositionalArgument(QStringLiteral("file"), {});
    // This comes before the help test, so "--help" beside an unknown option still ends with 2.
    // With two files parsing itself succeeds and the error text is empty, which selects the first
    // message.
    if (!parser.parse(args) || parser.positionalArguments().size() > 1) {
        const QString why = parser.errorText().isEmpty()
                                ? QStringLiteral("ファイルは1つだけ指定できます。")
                                : QStringLiteral("オプションが正しくありません: %1")
                                      .arg(parser.unknownOptionNames().join(QStringLiteral(", ")));
        print(stderr, QStringLiteral("miretona-data: %1\n\n%2").arg(why, usage()));
        return 2;
    }
    if (parser.isSet(help)) {
        print(stdout, usage());
        return 0;
    }
    if (parser.isSet(version)) {
        print(stdout, QStringLiteral("miretona-data %1（ミレトナ データ編集）\n")
                          .arg(QStringLiteral(MIRETONA_VERSION)));
        return 0;
    }

    if (parser.isSet(check)) {
        // Texts are measured in the windows' boxes with the windows' fonts, which needs no screen.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The platform plugin is chosen in this constructor, so the variable must be set before
        // it.
        QApplication app(argc, argv);
        form::setUpApplication(app);
        // The installed data file is a link into /etc/miretona; a teacher goes looking there.
        const QFileInfo installed(data::dataFilePath());
        // A dangling link keeps its own path, since canonicalFilePath() is empty when the target
        // does not exist.
        const QString file = parser.positionalArguments().value(0, installed.isSymLink() && installed.exists()
                                                                       ? installed.canonicalFilePath()
                                                                       : installed.filePath());
        const teacher::CheckResult result = teacher::checkFile(file);
        for (const teacher::Finding& f : result.findings)
            print(stdout, teacher::findingLine(file, f) + QLatin1Char('\n'));
        return teacher::exitStatus(result);
    }

    QApplication app(argc, argv);
    platform::useUtf8CharacterType();
    form::setUpApplication(app);
    // Declared after app, so it is destroyed first, as widgets must be.
    teacher::Editor editor;
    // The result is not needed: the window is shown either way, and the findings tell of a
    // failure.
    editor.openFile(parser.positionalArguments().value(0, data::dataFilePath()));
    editor.show();
    return QApplication::exec();
}
