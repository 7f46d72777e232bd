#pragma once

#include "form.h"

#include <QColor>
#include <QDialog>
#include <QPointer>

#include <functional>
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

// A window built from a control table: fixed inside size, background colour and icon as its
// layout gives them. With an owner it opens centred on the owner, without one on the screen.
// Esc clicks the table's Cancel button and does nothing in a window without one.
class FormWindow : public QDialog {
    Q_OBJECT
public:
    FormWindow(QWidget* owner, const WindowSpec& window, std::span<const form::Control> table);

    [[nodiscard]] form::Form& form() { return *m_form; }
    [[nodiscard]] const form::Form& form() const { return *m_form; }

    void setVisible(bool visible) override;

    // Runs `work` once, on the turn of the event loop after the window's first frame has gone to
    // the screen: for work the pupil should not wait for but that would slow the opening down.
    void afterFirstFrame(std::function<void()> work);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    form::Form* m_form;
    bool m_frameless;
    QColor m_background;
    QPointer<QWidget> m_owner; // only for a window in the taskbar, which has no parent
    std::function<void()> m_afterFirstFrame;
};

} // namespace form
