/*
 * Hands every caller the same process-wide lock, built on first use.
 */
#include "singlecopy.h"

#include "platform/singleinstance.h"

namespace app {

platform::SingleInstance& singleCopy()
{
    static platform::SingleInstance lock;
    return lock;
}

} // namespace app
