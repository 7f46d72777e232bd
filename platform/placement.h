#pragma once

#include <QMargins>
#include <QRect>

#include <functional>

class QWidget;

namespace platform {

// Where a window's frame goes so that it stays on the screen: inside `available` where it
// fits, and where it is larger than the screen with its top-left corner (title bar and menu)
// on the screen rather than off it.
[[nodiscard]] QPoint keptOnScreen(const QRect& frame, const QRect& available);

// The screen's available area a window opens on (the primary screen's); empty without one.
[[nodiscard]] QRect availableArea();

// Where a frame of `size` goes when it is centred on `around`, kept on `available`.
[[nodiscard]] QPoint centredFrame(const QSize& size, const QRect& around, const QRect& available);

// The whole window as the window manager shows it, title bar and border included, in screen
// coordinates; a window that is not shown is its own geometry.
[[nodiscard]] QRect frameRect(const QWidget* window);

// Centres the whole of `window`, its frame included, on the screen rectangle `around` gives,
// each time it shows. The window manager's frame is asked for before the window maps (so that
// it opens where it belongs), and for a moment after it maps the window is put back wherever
// the frame it really got, or the window manager's own placement, left it elsewhere.
void centreFrameOn(QWidget* window, std::function<QRect()> around);

// Puts a window that centreFrameOn places where it belongs before its native window exists, so
// that a window manager that takes the position a window was made with (weston's for X
// windows) finds it there; called just before the window is first shown.
void placeBeforeShowing(QWidget* window);

// Undoes, as soon as it happens, a change to any of `refused` (maximised, minimised) that a
// window manager makes although the window's hints offer none. A window that refuses to be
// minimised brings back its owner too, which the window manager hides with it.
void refuseStates(QWidget* window, Qt::WindowStates refused);

// Keeps `window` out of the taskbar and the pager each time it shows.
void keepOutOfTaskbar(QWidget* window);

} // namespace platform
