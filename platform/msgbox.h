#pragma once

#include <QString>

#include <functional>

namespace platform {

// What a message box offers and what the pupil chose. The classic numbers behind them (the
// style 4 + 32 = 36 for Yes/No with the question icon, answer 6 for Yes) live in one place,
// classicStyle and classicAnswer below.
// YesNoDefaultNo: the same buttons with No as the default, for a question whose Yes loses work.
enum class Buttons { OkOnly, YesNo, YesNoDefaultNo };
enum class Icon { None, Question };
enum class Answer { Ok, Yes, No };

[[nodiscard]] constexpr int classicStyle(Buttons buttons, Icon icon)
{
    return (buttons == Buttons::OkOnly ? 0 : 4) + (buttons == Buttons::YesNoDefaultNo ? 256 : 0) +
           (icon == Icon::Question ? 32 : 0);
}

[[nodiscard]] constexpr int classicAnswer(Answer answer)
{
    switch (answer) {
    case Answer::Ok:
        return 1;
    case Answer::Yes:
        return 6;
    case Answer::No:
        return 7;
    }
    return 0;
}

// Titles the message boxes that give no title of their own.
inline constexpr char kAppTitle[] = "miretona";

struct MessageBoxCall {
    QString text;
    Buttons buttons = Buttons::OkOnly;
    Icon icon = Icon::None;
    QString title;

    friend bool operator==(const MessageBoxCall&, const MessageBoxCall&) = default;
};

// Shows a modal message box over the active window and returns the answer. Japanese button
// texts; an empty title is the application title.
Answer messageBox(const QString& text, Buttons buttons = Buttons::OkOnly, Icon icon = Icon::None,
                  const QString& title = {});

// Tests answer message boxes themselves; an empty function brings back the real boxes.
using MessageBoxHandler = std::function<Answer(const MessageBoxCall&)>;
void setMessageBoxHandler(MessageBoxHandler handler);

// The fatal policy: an OK-only box with the text, then the program ends at once.
void fatal(const QString& text);

} // namespace platform
