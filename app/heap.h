#pragma once

namespace app {

// One malloc arena for every thread; called first thing in main, before any thread starts.
void keepOneHeapArena();

// Gives the heap's free pages back to the system, those held for the main thread's next
// allocations included.
void giveBackFreeHeap();

// Gives back the main thread's stack pages below the calling frame (with a margin for the calls
// it makes next): called from the event loop, they hold only the dead frames of the start-up's
// deepest calls. They come back, zeroed, as soon as a call reaches that deep again.
void giveBackUnusedStack();

} // namespace app
