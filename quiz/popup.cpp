#include "popup.h"

#include "form/names.h"
#include "platform/sound/mmcontrol.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QTimer>

#include <array>
#include <string_view>

namespace quiz {
namespace {

using namespace form;

constexpr int kWhite = 0xFFFFFF, kLight = 0xE0E0E0;
constexpr char kAtariWord[] = "正解", kHazureWord[] = "残念";

// Both popups: the mark and the word in white on the popup's colour, light top and left edges
// and dark right and bottom ones for a raised look, and the timer that ends the popup.
// The sound player MMControl1 is not in the table: it is never shown (it sits, hidden, at
// 600, 1200 in atari and at 480, 1200 in hazure, 3540 x 375), so it is a plain object.
constexpr std::array<Control, 7> popupControls(const Control& mark, const char* word, int darkEdge,
                                               int interval)
{
    // clang-format off
    return {{
        mark,
        label("Label2", 2040, 360, word).fore(kWhite).font(48),
        line("Line1", 0, 0, 4440, 0).colour(kLight).width(4),
        line("Line2", 0, 1680, 0, 0).colour(kLight).width(4),
        line("Line3", 4440, 1680, 4440, 0).colour(darkEdge).width(4),
        line("Line4", 0, 1680, 4440, 1680).colour(darkEdge).width(4),
        timer("Timer1", interval),
    }};
    // clang-format on
}

constexpr form::WindowSpec popupWindow(const char* name, int background)
{
    return {.name = name,
            .caption = "",
            .width = 4455,
            .height = 1695,
            .background = background,
            .border = form::Border::None,
            .icon = false};
}

// clang-format off
constexpr auto kAtariControls =
    popupControls(label("Label1", 240, 240, "○").fore(kWhite).font(60).unread(), kAtariWord, 0xC00000, kAtariMs);
constexpr auto kHazureControls =
    popupControls(label("Label1", 240, 120, "×").fore(kWhite).font(72).unread(), kHazureWord, 0x0000C0, kHazureMs);
// clang-format on

// Both popups name their controls alike; the names are checked against atari's table, and
// hazure's must match it line for line.
constexpr bool sameNames()
{
    for (std::size_t i = 0; i < kAtariControls.size(); ++i)
        if (std::string_view(kAtariControls[i].name) != kHazureControls[i].name)
            return false;
    return true;
}
static_assert(sameNames());
using Checked = form::Controls<kAtariControls>;
using QuizControls = form::Controls<layouts::mondai2::kControls>;

} // namespace

const PopupKind kAtari{.window = popupWindow("atari", 0xFF8080),
                       .table = kAtariControls,
                       .sound = "atari.wav",
                       .showsStartAgain = true,
                       .role = QAccessible::Dialog,
                       .word = kAtariWord};
const PopupKind kHazure{.window = popupWindow("hazure", 0x8080FF),
                        .table = kHazureControls,
                        .sound = "hazure.wav",
                        .showsStartAgain = false,
                        .role = QAccessible::AlertMessage,
                        .word = kHazureWord};

Popup::Popup(const PopupKind& kind, form::Form& quiz, QWidget* quizWindow)
    : FormWindow(quizWindow, kind.window, kind.table), m_kind(kind), m_quiz(quiz),
      m_player(new platform::MMControl(this))
{
    connect(Checked(form()).timer("Timer1"), &QTimer::timeout, this, &Popup::tick);
    // A screen reader says the popup's word as it appears (the mark beside it is not read);
    // only a wrong answer is a warning. The popup closes before a reader has finished, so the
    // quiz tells the result again on the control that takes the focus after it.
    setAccessibleName(Checked(form()).text("Label2"));
    form().setAccessibleRole(kind.role);
}

void Popup::showEvent(QShowEvent* event)
{
    FormWindow::showEvent(event);
    if (m_kind.role != QAccessible::AlertMessage)
        return;
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

Popup::~Popup() = default;

void Popup::load()
{
    if (QuizControls(m_quiz).isTicked(kSound)) {
        using platform::SoundCommand;
        m_player->setCommand(SoundCommand::Close);
        m_player->setDeviceType(QStringLiteral("waveaudio"));
        m_player->setFileName(QString::fromUtf8(m_kind.sound));
        m_player->setCommand(SoundCommand::Open);
        m_player->setCommand(SoundCommand::Play);
        m_player->setCommand(SoundCommand::Prev);
    }
    Checked(form()).timer("Timer1")->start();
}

void Popup::tick()
{
    Checked(form()).timer("Timer1")->stop();
    m_closing = true;
    accept();
    if (m_kind.showsStartAgain)
        QuizControls(m_quiz).show(kStart);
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
