// Takes the single-copy lock the way the program does and says whether it got it:
// "run", "refused", or "unchecked" when it runs with nowhere private to lock in. With "wait" it first waits
// for a line on stdin, so that a test can release many probes at the same instant. "--roots=<folder>" moves
// /run/user and /tmp into that folder, so that no probe touches the real user's runtime folder. A winner
// holds the lock until stdin closes.
#include "platform/singleinstance.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char* argv[])
{
    bool wait = false;
    platform::LockRoots roots;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "wait") == 0) {
            wait = true;
        } else if (std::strncmp(argv[i], "--roots=", 8) == 0) {
            const QString root = QString::fromLocal8Bit(argv[i] + 8);
            roots.runUser = root + QStringLiteral("/run-user");
            roots.tmp = root + QStringLiteral("/tmp");
        }
    }
    char line[16];
    if (wait && !std::fgets(line, sizeof line, stdin))
        return 2;
    platform::SingleInstance lock(platform::SingleInstance::placeFromEnvironment(roots));
    const bool won = lock.acquire();
    std::puts(!won ? "refused" : lock.unchecked() ? "unchecked" : "run");
    std::fflush(stdout);
    if (won)
        while (std::fgets(line, sizeof line, stdin)) {
        }
    return 0;
}
