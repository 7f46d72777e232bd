#pragma once

#include "form.h"

#include "platform/placement.h"

#include <QColor>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <span>

namespace form {

enum class Border {
    FixedDialog, // title bar with a close box, fixed size, not in the taskbar
    FixedSingle, // title bar with a close box, fixed size, in the taskbar
    None,        // no border and no title bar, not in the taskbar
};

struct WindowSpec {
    const char* name;
    const char* caption;
    int width, height; // inside size, twips
    int background;    // #RRGGBB
    Border border;
    bool icon = true;
};

// What a window manager's title bar and border take, at most, around a window: room left
// when a window is fitted to a screen before its frame is known.
inline constexpr QSize kFrameAllowance(16, 40);

using platform::availableArea;
using platform::keptOnScreen;

// A window built from a control table: fixed inside size, background colour and icon as its
// layout gives them. On a screen too small for it (a large scale factor), a window with a
// title bar is as large as the screen allows and its inside scrolls, so every control stays
// within reach. With an owner it opens centred on the owner, without one on the screen.
// Esc clicks the table's Cancel button and does nothing in a window without one.
class FormWindow : public QDialog {
    Q_OBJECT
public:
    FormWindow(QWidget* owner, const WindowSpec& window, std::span<const form::Control> table);

    [[nodiscard]] form::Form& form() { return *m_form; }
    [[nodiscard]] const form::Form& form() const { return *m_form; }

    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void placeAsLaidOut(Border border, QWidget* owner);

    form::Form* m_form;
    QColor m_background;
    QPointer<QWidget> m_owner; // the window it opens over, also when it has no parent
};

// Runs `work` once, on the turn of the event loop after `widget` first paints, by which time the
// frame it was painted in has gone to the screen: for work the pupil should not wait for but
// that would slow an opening down. Nothing runs if the widget goes before it paints.
void afterFirstPaint(QWidget* widget, std::function<void()> work);

// Builds a window with `build`, draws it once off screen the way it draws on screen and
// deletes it, so that the glyphs of its texts and the style's pixmaps of its controls are in
// their caches when a window of the same kind first opens. The window is never shown: it takes
// no focus and gets no native window, and only its controls paint, so that nothing waiting for
// the window's first paint starts. A screen reader hears nothing of it.
void prepareByDrawing(const std::function<std::unique_ptr<QWidget>()>& build);

// Draws the shown controls placed on host once off screen, the way they draw on screen, so that
// their texts' glyphs and the style's pixmaps are cached before host's window first paints.
// Only the controls paint; the window gets no native window and no paint of its own.
void drawControlsOnce(QWidget* host);

} // namespace form
