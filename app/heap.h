#pragma once

namespace app {

// One malloc arena for every thread; called first thing in main, before any thread starts.
void keepOneHeapArena();

// Gives the heap's free pages back to the system, those held for the main thread's next
// allocations included.
void giveBackFreeHeap();

} // namespace app
