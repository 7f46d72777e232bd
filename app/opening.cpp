/*
 * Builds the splash from a constant control table and turns its timer's first tick into the
 * handOver signal.
 */
#include "opening.h"

#include "smallwindow.h"
#include "version.h"

#include "form/names.h"

#include <QTimer>

namespace app {
namespace {

using namespace form;

// The lines at 0, 3720 and 1440 draw the edge this borderless window lacks, 15 units short of its
// 3735 by 1455.
constexpr form::WindowSpec kWindow = smallWindow("opening", "", 1455, form::Border::None, false);

// clang-format off
constexpr Control kControls[] = {
    timer("Timer1", 500),
    picture("Image1", 240, 480, 480, 480),
    line("Line2", 0, 0, 3720, 0).width(3).colour(0xE0E0E0),
    roundRect("Shape1", 960, 240, 2535, 975).colour(0x000080).width(2),
    line("Line4", 3720, 1440, 3720, 0).width(2).colour(0x808080),
    line("Line3", 0, 1440, 0, 0).width(3).colour(0xE0E0E0),
    line("Line1", 0, 1440, 3720, 1440).width(3).colour(0x808080),
    label("Label3", 1080, 840, 2280, 300, kVersionText).centre().fore(0x000080).font(11.25),
    label("Label1", 1080, 480, 2295, 300, "ミレトナ").centre().fore(0x000080).font(12),
};
// clang-format on

} // namespace

Opening::Opening() : FormWindow(nullptr, kWindow, kControls)
{
    setAccessibleName(QStringLiteral("ミレトナ")); // a window without a title bar
    QTimer* tick = form::Controls<kControls>(form()).timer("Timer1");
    connect(tick, &QTimer::timeout, this, [this, tick] {
        // Stopped first, so that no later tick emits again: Startup clears its splash pointer
        // during handOver.
        tick->stop();
        emit handOver();
    });
    // Time counts from construction, not from show().
    tick->start();
}

} // namespace app
