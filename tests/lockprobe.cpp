// Takes the single-copy lock the way the program does and says whether it got it:
// "run" or "refused". With "wait" as its argument it first waits for a line on stdin,
// so that a test can release many probes at the same instant. A winner holds the lock
// until stdin closes.
#include "platform/singleinstance.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char* argv[])
{
    char line[16];
    if (argc > 1 && std::strcmp(argv[1], "wait") == 0 && !std::fgets(line, sizeof line, stdin))
        return 2;
    platform::SingleInstance lock;
    const bool won = lock.acquire();
    std::puts(won ? "run" : "refused");
    std::fflush(stdout);
    if (won)
        while (std::fgets(line, sizeof line, stdin)) {
        }
    return 0;
}
