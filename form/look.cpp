#include "look.h"

#include "fonts.h"
#include "palette.h"
#include "widgets.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace form {

Qt::Alignment horizontal(Align a)
{
    switch (a) {
    case Align::Centre:
        return Qt::AlignHCenter;
    case Align::Right:
        return Qt::AlignRight;
    case Align::Left:
        break;
    }
    return Qt::AlignLeft;
}

// Set before any text goes in, so that a text is laid out once, in its own font.
void statedFont(QWidget* w, const Control& c)
{
    if (c.points > 0)
        w->setFont(form::pgothic(c.points, c.isBold));
}

// The look of a text box as its table line gives it, apart from its text.
void styleTextBox(QWidget* w, const Control& c)
{
    statedFont(w, c);
    if (auto* t = qobject_cast<QPlainTextEdit*>(w)) {
        t->setReadOnly(c.isReadOnly);
        t->setFrameStyle(c.hasBorder ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
        t->setLineWidth(1);
        t->setVerticalScrollBarPolicy(c.hasVScroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        t->setTabChangesFocus(true); // Tab moves on, as in every other text box
        QTextOption option = t->document()->defaultTextOption();
        option.setAlignment(horizontal(c.alignment));
        t->document()->setDefaultTextOption(option);
        if (c.isReadOnly)
            t->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    } else if (auto* light = qobject_cast<LightTextArea*>(w)) {
        light->setLook(c);
    } else if (auto* l = qobject_cast<QLineEdit*>(w)) {
        if (c.isReadOnly)
            l->setReadOnly(true);
        l->setAlignment(horizontal(c.alignment) | Qt::AlignTop);
    }
    setColours(w, c, QPalette::Base, QPalette::Text);
}

void putText(QWidget* w, const QString& text)
{
    if (auto* t = qobject_cast<QLineEdit*>(w)) {
        // A data field of any length shows whole, not cut at the box's 32767 characters.
        if (text.size() > t->maxLength())
            t->setMaxLength(static_cast<int>(text.size()));
        t->setText(text);
        t->setCursorPosition(0);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        p->setPlainText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    } else if (auto* light = qobject_cast<LightTextArea*>(w)) {
        light->setPlainText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    }
}

// The text a box gives back once it holds text: a multi-line box gives its paragraphs joined
// by CR LF, whatever line ends went in.
QString asShown(const Control& c, const QString& text)
{
    if (!c.isMultiLine)
        return text;
    QTextDocument d;
    d.setPlainText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    return d.toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

} // namespace form
