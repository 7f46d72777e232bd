#include "popup.h"

#include "platform/sound/mmcontrol.h"

#include <QCloseEvent>
#include <QTimer>

namespace quiz {
namespace {

using namespace form;

constexpr int kWhite = 0xFFFFFF, kLight = 0xE0E0E0;

// The sound player MMControl1 is not in the tables: it is never shown (it sits, hidden, at
// 600, 1200 in atari and at 480, 1200 in hazure, 3540 x 375), so it is a plain object.
// clang-format off
const Control kAtariControls[] = {
    label("Label1", 240, 240, "○").fore(kWhite).font(60),
    label("Label2", 2040, 360, "正解").fore(kWhite).font(48),
    line("Line1", 0, 0, 4440, 0).colour(kLight).width(4),
    line("Line2", 0, 1680, 0, 0).colour(kLight).width(4),
    line("Line3", 4440, 1680, 4440, 0).colour(0xC00000).width(4),
    line("Line4", 0, 1680, 4440, 1680).colour(0xC00000).width(4),
    timer("Timer1", 1200),
};
// clang-format on

// clang-format off
const Control kHazureControls[] = {
    label("Label1", 240, 120, "×").fore(kWhite).font(72),
    label("Label2", 2040, 360, "残念").fore(kWhite).font(48),
    line("Line1", 0, 0, 4440, 0).colour(kLight).width(4),
    line("Line2", 0, 1680, 0, 0).colour(kLight).width(4),
    line("Line3", 4440, 1680, 4440, 0).colour(0x0000C0).width(4),
    line("Line4", 0, 1680, 4440, 1680).colour(0x0000C0).width(4),
    timer("Timer1", 700),
};
// clang-format on

} // namespace

const PopupKind kAtari{
    {"atari", "", 4455, 1695, 0xFF8080, form::Border::None, false}, kAtariControls, "atari.wav", true};
const PopupKind kHazure{
    {"hazure", "", 4455, 1695, 0x8080FF, form::Border::None, false}, kHazureControls, "hazure.wav", false};

Popup::Popup(const PopupKind& kind, form::Form& quiz, QWidget* quizWindow)
    : FormWindow(quizWindow, kind.window, kind.table), m_kind(kind), m_quiz(quiz),
      m_player(new platform::MMControl(this))
{
    connect(form().timer("Timer1"), &QTimer::timeout, this, &Popup::tick);
}

Popup::~Popup() = default;

void Popup::load()
{
    if (m_quiz.isTicked("Check1")) {
        using platform::SoundCommand;
        m_player->setCommand(SoundCommand::Close);
        m_player->setDeviceType(QStringLiteral("waveaudio"));
        m_player->setFileName(QString::fromUtf8(m_kind.sound));
        m_player->setCommand(SoundCommand::Open);
        m_player->setCommand(SoundCommand::Play);
        m_player->setCommand(SoundCommand::Prev);
    }
    form().timer("Timer1")->start();
}

void Popup::tick()
{
    form().timer("Timer1")->stop();
    m_closing = true;
    accept();
    if (m_kind.showsStartAgain)
        m_quiz.show("Command10");
}

// Only the timer ends a popup. A window manager's close (Alt+F4) would skip atari's return of
// the start button and leave the quiz with nothing to press.
void Popup::closeEvent(QCloseEvent* event)
{
    if (m_closing)
        event->accept();
    else
        event->ignore();
}

} // namespace quiz
