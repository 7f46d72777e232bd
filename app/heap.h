#pragma once

namespace app {

// Gives the heap's free pages back to the system, those held for the main thread's next
// allocations included.
void giveBackFreeHeap();

} // namespace app
