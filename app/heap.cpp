#include "heap.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace app {

void keepOneHeapArena()
{
#ifdef __GLIBC__
    // Each further arena (the pool's painter, the display connection's reader) keeps its own
    // free pages, in every pupil's copy on a terminal server. The threads hardly allocate at
    // the same time.
    mallopt(M_ARENA_MAX, 1);
#endif
}

void giveBackFreeHeap()
{
#ifdef __GLIBC__
    // malloc keeps a few freed blocks of each small size for the thread that freed them (its
    // cache), out of reach of malloc_trim: scattered through the heap, they keep the pages
    // around them in use. Taken out of the main thread's cache and freed by a thread that then
    // ends, they go back into the heap, where they join their free neighbours.
    constexpr std::size_t kLargestCached = 1032; // the largest request the cache keeps
    constexpr int kPerSize = 16;                 // more than the cache holds of one size
    std::vector<void*> taken;
    taken.reserve((kLargestCached / 16 + 1) * kPerSize);
    for (std::size_t size = 24; size <= kLargestCached; size += 16)
        for (int i = 0; i < kPerSize; ++i)
            taken.push_back(std::malloc(size));
    auto freeAll = [&taken] {
        for (void* p : taken)
            std::free(p);
    };
    try {
        std::thread(freeAll).join();
    } catch (const std::system_error&) {
        freeAll(); // no thread to be had: back into the cache, and the rest still given back
    }
    malloc_trim(0);
#endif
}

void giveBackUnusedStack()
{
#ifdef __linux__
    // The main thread's stack is the one mapping the kernel names [stack]; it grows down to the
    // deepest page ever touched and never shrinks by itself. Building, laying out and drawing the
    // windows at start-up (fonts found and loaded, texts shaped) goes some 100 KiB deep, where the
    // event loop later runs in a few; a class on one server pays that in every copy.
    std::uintptr_t lowest = 0, highest = 0;
    if (std::FILE* maps = std::fopen("/proc/self/maps", "re")) {
        char line[512];
        while (std::fgets(line, sizeof line, maps))
            if (std::strstr(line, " [stack]\n")) {
                char* dash = nullptr;
                lowest = std::strtoull(line, &dash, 16);
                highest = *dash == '-' ? std::strtoull(dash + 1, nullptr, 16) : 0;
                break;
            }
        std::fclose(maps);
    }
    const long page = sysconf(_SC_PAGESIZE);
    constexpr std::uintptr_t kMargin = 32 * 1024; // what the calls from here reach without a fault
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    // Only on the main thread, whose stack that is.
    if (page <= 0 || here >= highest || here < lowest + kMargin)
        return;
    const std::uintptr_t end = (here - kMargin) & ~static_cast<std::uintptr_t>(page - 1);
    if (end > lowest)
        madvise(reinterpret_cast<void*>(lowest), end - lowest, MADV_DONTNEED);
#endif
}

} // namespace app
