#include "look.h"
#include "widgets.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextLayout>
#include <QWheelEvent>
#include <QtMath>

namespace form {

LightTextArea::LightTextArea(QWidget* parent) : QFrame(parent)
{
    // As the TextArea: the side pixels beside the text take the box's colour.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    // The editor's text area shows an I-beam; the box follows the pointer to show the same.
    setMouseTracking(true);
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus); // as the editor's
}

void LightTextArea::setLook(const Control& c)
{
    m_control = c;
    setFrameStyle(c.hasBorder ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
    setLineWidth(1);
}

void LightTextArea::setPlainText(const QString& text)
{
    if (m_editor) {
        m_editor->setPlainText(text);
        return;
    }
    // The paragraphs as the editor's document splits them (at LF and at U+2029), each as its
    // document holds and draws it (a no-break space stays one).
    QTextDocument d;
    d.setPlainText(text);
    QStringList paragraphs;
    for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
        paragraphs << b.text();
    m_text = paragraphs.join(QLatin1Char('\n'));
    update();
}

QString LightTextArea::toPlainText() const
{
    if (m_editor)
        return m_editor->toPlainText();
    // What the document gives back for those paragraphs.
    QString plain = m_text;
    for (QChar& c : plain) {
        if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char('\n');
        else if (c == QChar::Nbsp)
            c = QLatin1Char(' ');
    }
    return plain;
}

TextArea* LightTextArea::editor()
{
    if (m_editor)
        return m_editor;
    auto* e = new TextArea(this);
    e->setObjectName(objectName());
    styleTextBox(e, m_control);
    e->setPlainText(m_text);
    m_text.clear();
    e->setGeometry(rect());
    e->setFocusPolicy(focusPolicy());
    // Where the box stands in the focus chain, so that Tab goes on from the editor as it would
    // have from the box.
    QWidget::setTabOrder(this, e);
    m_editor = e;
    setFocusProxy(e);
    unsetCursor();
    setMouseTracking(false);
    e->show();
    return e;
}

// Where the TextArea's viewport lies: inside the border, one pixel in at each side.
QRect LightTextArea::viewportRect() const { return contentsRect().adjusted(1, 0, -1, 0); }

void LightTextArea::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    if (m_editor)
        m_editor->setGeometry(rect());
}

// An event the box took for its editor goes on to the editor's viewport, as if it had come
// there: the first click's press, and its moves and release while the box holds the mouse.
void LightTextArea::pass(QEvent* e)
{
    QWidget* to = m_editor->viewport();
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        QMouseEvent there(m->type(), to->mapFrom(this, m->position()), m->scenePosition(),
                          m->globalPosition(), m->button(), m->buttons(), m->modifiers(),
                          m->pointingDevice());
        QCoreApplication::sendEvent(to, &there);
        e->setAccepted(there.isAccepted());
        break;
    }
    case QEvent::Wheel: {
        auto* w = static_cast<QWheelEvent*>(e);
        QWheelEvent there(to->mapFrom(this, w->position()), w->globalPosition(), w->pixelDelta(),
                          w->angleDelta(), w->buttons(), w->modifiers(), w->phase(), w->inverted(),
                          w->source(), w->pointingDevice());
        QCoreApplication::sendEvent(to, &there);
        e->setAccepted(there.isAccepted());
        break;
    }
    case QEvent::ContextMenu: {
        auto* c = static_cast<QContextMenuEvent*>(e);
        QContextMenuEvent there(c->reason(), to->mapFrom(this, c->pos()), c->globalPos(), c->modifiers());
        QCoreApplication::sendEvent(to, &there);
        e->setAccepted(there.isAccepted());
        break;
    }
    default:
        break;
    }
}

bool LightTextArea::event(QEvent* e)
{
    // What the editor leaves unused comes back up to the box, as to any parent.
    if (m_passing)
        return QFrame::event(e);
    const QScopedValueRollback passing(m_passing, true);
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        if (!m_editor) {
            editor();
            // The click has already given the box the focus; it moves on to the editor, the
            // last to take it, so that a reader follows the focus into the editor.
            if (hasFocus() && e->type() != QEvent::Wheel)
                m_editor->setFocus(Qt::MouseFocusReason);
        }
        pass(e);
        return true;
    case QEvent::MouseButtonRelease:
        if (m_editor) {
            pass(e);
            return true;
        }
        break;
    case QEvent::MouseMove:
        if (m_editor) {
            pass(e);
            return true;
        }
        if (viewportRect().contains(static_cast<QMouseEvent*>(e)->position().toPoint()))
            setCursor(Qt::IBeamCursor);
        else
            unsetCursor();
        return true;
    case QEvent::Enter:
        if (!m_editor && viewportRect().contains(static_cast<QEnterEvent*>(e)->position().toPoint()))
            setCursor(Qt::IBeamCursor);
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
        // Typed into before its editor took the focus over: the editor takes the keys.
        if (!m_editor) {
            editor();
            if (hasFocus())
                m_editor->setFocus(Qt::OtherFocusReason);
        }
        QCoreApplication::sendEvent(m_editor, e);
        return true;
    case QEvent::FocusIn:
        // A click builds the editor with its press, just after; any other way in (a program's
        // setFocus) builds it once this focus change is over, and hands it the focus.
        if (!m_editor && static_cast<QFocusEvent*>(e)->reason() != Qt::MouseFocusReason)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    const bool focused = hasFocus();
                    editor();
                    if (focused)
                        m_editor->setFocus(Qt::OtherFocusReason);
                },
                Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return QFrame::event(e);
}

// What the TextArea paints while it has no focus and is scrolled to its top: each paragraph
// laid out as its plain-text document lays a block out (no margin, the text area's width,
// leading included, wrapped at word boundaries or anywhere), each under the last, in the text
// colour.
void LightTextArea::paintEvent(QPaintEvent* e)
{
    QFrame::paintEvent(e);
    if (m_editor || m_text.isEmpty())
        return;
    const QRect view = viewportRect();
    QPainter p(this);
    p.translate(view.topLeft());
    const QRect clip = e->rect().translated(-view.topLeft()) & QRect(QPoint(0, 0), view.size());
    p.setClipRect(clip);
    p.setPen(palette().color(QPalette::Text));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(horizontal(m_control.alignment));
    qreal top = 0;
    for (const QString& paragraph : m_text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font(), this);
        layout.setTextOption(option);
        layout.setCacheEnabled(false);
        qreal height = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(view.width());
            line.setPosition(QPointF(0, height));
            height += line.height();
            if (line.leading() < 0)
                height += qCeil(line.leading());
        }
        layout.endLayout();
        if (top + height >= clip.top() && top <= clip.bottom())
            layout.draw(&p, QPointF(0, top), {}, clip);
        top += height;
        if (top > view.height())
            break;
    }
}

} // namespace form
