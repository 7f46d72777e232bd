#include "msgbox.h"

#include "endprogram.h"
#include "placement.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QWindow>

namespace platform {
namespace {
MessageBoxHandler& handler()
{
    static MessageBoxHandler h;
    return h;
}

// A window manager cuts a title wider than its window ("mir…ona"), and a short text makes a
// narrow box: the box is made at least as wide as its title in a bold, somewhat larger font
// (as title bars use), with room for the title bar's icon and buttons. The application font
// may be sized in pixels or in points; the larger one keeps the same unit.
QFont titleBarFont()
{
    QFont font = QApplication::font();
    font.setBold(true);
    if (font.pixelSize() > 0)
        font.setPixelSize(qRound(font.pixelSize() * 1.25));
    else
        font.setPointSizeF(font.pointSizeF() * 1.25);
    return font;
}

void makeRoomForTitle(QMessageBox& box, const QString& title)
{
    const QFont font = titleBarFont();
    const int width = QFontMetrics(font).horizontalAdvance(title) + 160;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(),
                      0, 1, grid->columnCount());
}

// A message box settles its size in its own show handling, after its native window is made:
// the window is then resized before it maps, and a window manager that takes a window's place
// from where it was made (weston's) turns that request into its own corner. So the box is shown
// once off the screen to settle, its native window is let go, and the one it shows in is made
// at its final size and place. (A screen reader passes the box by while it is off the screen.)
void settleBeforeShowing(QMessageBox& box)
{
    box.setAttribute(Qt::WA_DontShowOnScreen);
    box.show();
    box.hide();
    box.setAttribute(Qt::WA_DontShowOnScreen, false);
    if (QWindow* made = box.windowHandle())
        made->destroy();
    placeBeforeShowing(&box);
}
} // namespace

Answer messageBox(const QString& text, Buttons buttons, Icon icon, const QString& title)
{
    const MessageBoxCall call{text, buttons, icon, title.isEmpty() ? QString::fromUtf8(kAppTitle) : title};
    if (const auto& h = handler())
        return h(call);

    QWidget* owner = QApplication::activeWindow();
    QMessageBox box(owner);
    box.setWindowTitle(call.title);
    // Centred as a whole window on the whole window it belongs to, or on the screen, whatever
    // frame the window manager gives it; with an owner it keeps out of the taskbar, without
    // one (nothing else of the program shows) the taskbar is where the pupil finds it.
    centreFrameOn(&box, [owner = QPointer<QWidget>(owner)] {
        return owner && owner->isVisible() ? frameRect(owner) : availableArea();
    });
    refuseStates(&box, Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    if (owner)
        keepOutOfTaskbar(&box);
    // A carriage return is a line break on screen, never a glyph or an empty box.
    QString shown = call.text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setTextFormat(Qt::PlainText);
    box.setText(shown);
    box.setIcon(icon == Icon::Question ? QMessageBox::Question : QMessageBox::NoIcon);
    // A screen reader says a box's title and its focused button as it opens, not the text that
    // asks the question: the text is also the box's description, which is said with the title.
    box.setAccessibleDescription(shown.split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1Char(' ')));
    makeRoomForTitle(box, call.title);
    QPushButton* yes = nullptr;
    if (buttons != Buttons::OkOnly) {
        yes = box.addButton(QStringLiteral("はい(&Y)"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("いいえ(&N)"), QMessageBox::NoRole);
        // Said as the words, not "はい(Y)": the access key is the reader's to tell.
        yes->setAccessibleName(QStringLiteral("はい"));
        no->setAccessibleName(QStringLiteral("いいえ"));
        box.setDefaultButton(buttons == Buttons::YesNoDefaultNo ? no : yes);
        box.setEscapeButton(no);
    } else {
        QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
    }
    settleBeforeShowing(box);
    box.exec();
    if (buttons == Buttons::OkOnly)
        return Answer::Ok;
    return box.clickedButton() == yes ? Answer::Yes : Answer::No;
}

void setMessageBoxHandler(MessageBoxHandler h) { handler() = std::move(h); }

void fatal(const QString& text)
{
    messageBox(text);
    endProgram();
}

} // namespace platform
