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
    makeRoomForTitle(box, call.title);
    if (buttons != Buttons::OkOnly) {
        QPushButton* yes = box.addButton(QStringLiteral("はい(&Y)"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("いいえ(&N)"), QMessageBox::NoRole);
        box.setDefaultButton(buttons == Buttons::YesNoDefaultNo ? no : yes);
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes ? Answer::Yes : Answer::No;
    }
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    return Answer::Ok;
}

void setMessageBoxHandler(MessageBoxHandler h) { handler() = std::move(h); }

void fatal(const QString& text)
{
    messageBox(text);
    endProgram();
}

} // namespace platform
