#pragma once

#include "form/formwindow.h"
#include "layouts/mondai2.h"

#include <QAccessible>

#include <span>

namespace form {
class Form;
}

namespace platform {
class MMControl;
}

namespace quiz {

// The quiz's controls that the popups reach.
using layouts::mondai2::kSound;
using layouts::mondai2::kStart;

// One feedback popup's own data: its window, its controls, its sound and what it does to the
// quiz as it closes.
struct PopupKind {
    form::WindowSpec window;
    std::span<const form::Control> table;
    const char* sound;
    bool showsStartAgain;   // atari gives the quiz its start button back
    QAccessible::Role role; // hazure warns; atari does not
    const char* word;       // the popup's word, which the quiz tells again after it
};

// How long each popup stays before it closes itself, in ms.
inline constexpr int kAtariMs = 1200, kHazureMs = 700;

extern const PopupKind kAtari;  // correct: red, "○" "正解", for kAtariMs
extern const PopupKind kHazure; // wrong: blue, "×" "残念", for kHazureMs

// A small borderless window over the quiz that plays its sound as it loads and closes itself
// on the first tick of its timer. The quiz shows it modally; nothing else can close it.
class Popup : public form::FormWindow {
    Q_OBJECT
public:
    Popup(const PopupKind& kind, form::Form& quiz, QWidget* quizWindow);
    ~Popup() override;

    // The load: plays the sound if the quiz's "サウンドあり" is ticked, then starts the timer.
    void load();

    [[nodiscard]] platform::MMControl& player() { return *m_player; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void tick();

    const PopupKind& m_kind;
    form::Form& m_quiz;
    platform::MMControl* m_player;
    bool m_closing = false;
};

} // namespace quiz
