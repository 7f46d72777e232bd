#include "msgbox.h"

#include "endprogram.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace platform {
namespace {
MessageBoxHandler& handler()
{
    static MessageBoxHandler h;
    return h;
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
    if (buttons == Buttons::YesNo) {
        QPushButton* yes = box.addButton(QStringLiteral("はい(&Y)"), QMessageBox::YesRole);
        box.addButton(QStringLiteral("いいえ(&N)"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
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
