#include "endprogram.h"

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {
EndHandler& handler()
{
    static EndHandler h;
    return h;
}
} // namespace

void endProgram()
{
    if (const auto& h = handler()) {
        h();
        return;
    }
    // _Exit skips static destructors and atexit handlers on purpose: they would tear down
    // QApplication and deliver close and destroy events to windows that must see nothing more.
    std::fflush(nullptr);
    std::_Exit(0);
}

void setEndHandler(EndHandler h) { handler() = std::move(h); }

} // namespace platform
