#include "msgbox.h"

#include "endprogram.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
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
// (as title bars use), with room for the title bar's icon and buttons.
void makeRoomForTitle(QMessageBox& box, const QString& title)
{
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25);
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

    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(call.title);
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
