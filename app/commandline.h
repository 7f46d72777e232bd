#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace app {

// What the command line asks for, read before any window or display is needed.
struct CommandLineAnswer {
    int exitCode = 0; // 0 after --help or --version, 2 after an unknown option or argument
    QString out;      // for standard output
    QString err;      // for standard error
};

// Nothing when the program is to run; otherwise what to print and the code to end with.
// Qt's own options (-platform, -display, -style, ...) are left for the application to read.
[[nodiscard]] std::optional<CommandLineAnswer> readCommandLine(const QStringList& args);

// Reads argv, prints the answer and returns its exit code when the command line ends the
// program before it starts.
[[nodiscard]] std::optional<int> answerCommandLine(int argc, char** argv);

// Whether the program is to run as an X client in a Wayland session (through the session's X
// server): only there does a window open where its layout places it, centred on the screen or
// on its owner, since a Wayland client cannot place its windows. A platform the user or
// administrator chose (QT_QPA_PLATFORM, -platform) is kept, and without an X server in the
// session the toolkit's own choice stands. `env` reads an environment variable.
[[nodiscard]] bool runsThroughX(const QStringList& args, const std::function<QByteArray(const char*)>& env);

// Sets the platform to X when runsThroughX says so, before the application starts.
void preferX(int argc, char** argv);

// Watches the application's start: if the platform cannot open a display, the program says
// so in one Japanese line and ends with exit code 1 instead of aborting. Qt's messages during
// the start are held back and handed on once the display is open.
class DisplayWatch {
public:
    DisplayWatch();
    ~DisplayWatch();
    DisplayWatch(const DisplayWatch&) = delete;
    DisplayWatch& operator=(const DisplayWatch&) = delete;

    // The application is up: hand the held messages on and stop watching.
    void opened();
};

} // namespace app
