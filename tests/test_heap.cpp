#include "app/heap.h"

#include <QTest>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

struct Range {
    std::uintptr_t low = 0, high = 0;
};

Range stackMapping()
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("[stack]") != std::string::npos) {
            Range r;
            r.low = std::stoull(line, nullptr, 16);
            r.high = std::stoull(line.substr(line.find('-') + 1), nullptr, 16);
            return r;
        }
    return {};
}

// Pages of [from, to) in memory, by the kernel's own account.
std::size_t residentPages(std::uintptr_t from, std::uintptr_t to)
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    from &= ~(page - 1);
    std::vector<unsigned char> in((to - from + page - 1) / page);
    if (in.empty() || mincore(reinterpret_cast<void*>(from), to - from, in.data()) != 0)
        return 0;
    std::size_t n = 0;
    for (unsigned char c : in)
        n += c & 1;
    return n;
}

// Goes about depth × 4 KiB down the stack, writing every page, and comes back with the number
// of frames that read back what they wrote, so that the frames cannot be left out.
[[gnu::noinline]] int goDeep(int depth)
{
    volatile unsigned char frame[4096];
    for (std::size_t i = 0; i < sizeof frame; i += 512)
        frame[i] = 1;
    const int below = depth > 0 ? goDeep(depth - 1) : 0;
    return below + frame[0] * frame[sizeof frame - 512];
}

[[gnu::noinline]] void giveBackFromACall() { app::giveBackUnusedStack(); }

} // namespace

// The main thread's stack below the event loop, given back after the start-up's deep calls.
class HeapTest : public QObject {
    Q_OBJECT
private slots:
    void deadFramesGoBackAndTheLiveOnesStay()
    {
        // What this frame holds must come through whole.
        unsigned char mine[8192];
        std::memset(mine, 0x5A, sizeof mine);

        QCOMPARE(goDeep(96), 97); // about 400 KiB deep
        const Range stack = stackMapping();
        QVERIFY(stack.low != 0);
        const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        // The dead frames well below this one (beyond the margin kept for the next calls).
        const std::uintptr_t deadTop = here - 128 * 1024;
        QVERIFY(deadTop > stack.low);
        const std::size_t before = residentPages(stack.low, deadTop);
        QVERIFY2(before >= 50, qPrintable(QString::number(before)));

        giveBackFromACall();

        QCOMPARE(residentPages(stack.low, deadTop), std::size_t(0));
        for (unsigned char c : mine)
            QCOMPARE(c, static_cast<unsigned char>(0x5A));
        // And the stack goes as deep again, its pages coming back as they are written.
        QCOMPARE(goDeep(96), 97);
        QVERIFY(residentPages(stack.low, deadTop) >= before / 2);
    }

    // Another thread's frames are not on that stack: called there, it leaves the stack be.
    void onAnotherThreadNothingGoes()
    {
        QCOMPARE(goDeep(96), 97);
        const Range stack = stackMapping();
        const std::uintptr_t deadTop =
            reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) - 128 * 1024;
        const std::size_t before = residentPages(stack.low, deadTop);
        QVERIFY(before >= 50);
        std::thread(giveBackFromACall).join();
        QCOMPARE(residentPages(stack.low, deadTop), before);
    }
};

QTEST_GUILESS_MAIN(HeapTest)
#include "test_heap.moc"
