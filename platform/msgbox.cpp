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

int messageBox(const QString& text, int style, const QString& title)
{
    const MessageBoxCall call{text, style, title.isEmpty() ? QString::fromUtf8(kAppTitle) : title};
    if (const auto& h = handler())
        return h(call);

    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(call.title);
    // A carriage return is a line break on screen, never a glyph or an empty box.
    QString shown = call.text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setTextFormat(Qt::PlainText);
    box.setText(shown);
    box.setIcon((style & kQuestion) ? QMessageBox::Question : QMessageBox::NoIcon);
    if ((style & 0x0F) == kYesNo) {
        QPushButton* yes = box.addButton(QStringLiteral("はい(&Y)"), QMessageBox::YesRole);
        box.addButton(QStringLiteral("いいえ(&N)"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.exec();
        return box.clickedButton() == yes ? kAnswerYes : kAnswerNo;
    }
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    return kAnswerOk;
}

void setMessageBoxHandler(MessageBoxHandler h) { handler() = std::move(h); }

void fatal(const QString& text)
{
    messageBox(text, kOkOnly);
    endProgram();
}

} // namespace platform
