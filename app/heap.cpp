#include "heap.h"

#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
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

} // namespace app
