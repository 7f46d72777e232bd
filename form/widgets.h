#pragma once

// The widgets a control table's lines are built as, where the toolkit's own do not draw or
// behave as the layouts expect. Private to the form library.

#include "form.h"
#include "palette.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include <algorithm>

namespace form {

// A rectangle of the given size at the painter's origin, filled or not, its border drawn
// inside its area.
void drawShape(QPainter& p, QSize size, const Control& c, const QWidget* w);
// Where a line lies: its bounding box, grown by the pen.
[[nodiscard]] QRect lineArea(const Control& c);
// A line, with lineArea(c)'s top-left corner at the painter's origin.
void drawLine(QPainter& p, const Control& c, const QWidget* w);
// Where a label lies on host, as its own QLabel would: a side given as 0 takes the text's.
[[nodiscard]] QRect labelArea(const Control& c, const QWidget* host);
// A label's text in an area of the given size at the painter's origin, as its QLabel draws it;
// ground is the widget drawing it, on the label's host.
void drawLabel(QPainter& p, QSize size, const Control& c, const QString& text, const QWidget* ground);

// A rectangle as a widget of its own.
class ShapeWidget : public QWidget {
public:
    ShapeWidget(const Control& c, QWidget* parent) : QWidget(parent), m_control(c)
    {
        if (c.backRgb == kNone)
            setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        drawShape(p, size(), m_control, this);
    }

private:
    const Control& m_control; // a line of a table, which outlives its form
};

// A straight line as a widget of its own. The widget spans the line's area and lets every
// click through to what lies beneath.
class LineWidget : public QWidget {
public:
    LineWidget(const Control& c, QWidget* parent) : QWidget(parent), m_control(c)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(lineArea(c));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        drawLine(p, m_control, this);
    }

private:
    const Control& m_control;
};

// The labels, lines and shapes at the bottom of a form's stack that are painted
// (Control::painted()), drawn by this one widget beneath all of the form's others, bottom
// first, each as its own widget would draw it: a chart's grid and captions cost one widget
// instead of one per label, line and fill. Clicks pass through to the host, as they would
// through the labels and lines and past the fills.
class Ground : public QWidget {
public:
    Ground(const Form& form, QWidget* host) : QWidget(host), m_form(form)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    const Form& m_form;
};

// A single-line text box with an optional one-pixel border, its text at the top as in a
// classic text box rather than centred in the height.
class LineBox : public QLineEdit {
public:
    LineBox(bool border, QWidget* parent) : QLineEdit(parent), m_border(border)
    {
        setFrame(false);
        setTextMargins(m_border ? 2 : 1, m_border ? 1 : 0, m_border ? 2 : 1, 0);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QLineEdit::paintEvent(e);
        if (m_border) {
            QPainter p(this);
            p.setPen(Qt::black);
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }

private:
    bool m_border;
};

// A multi-line text box. Its first line sits right under the border, as in a classic box:
// with a 13-pixel line pitch, a box one cell (41 pixels) high holds three whole lines only
// without a top and bottom inset. The pixel beside each side edge is kept.
class TextArea : public QPlainTextEdit {
    Q_OBJECT // a class name of its own, so that a window can give its boxes their own interface
        public : explicit TextArea(QWidget* parent)
        : QPlainTextEdit(parent)
    {
        document()->setDocumentMargin(0);
        setViewportMargins(1, 0, 1, 0);
        // The side pixels lie outside the viewport; they take the box's colour, not the window's.
        setBackgroundRole(QPalette::Base);
        setAutoFillBackground(true);
    }
};

// A multi-line box that draws its text itself, exactly as its TextArea would, until it is first
// used: a click, a turn of the wheel or the focus builds the TextArea over the whole box, hands
// it what came, and from then on the box is that editor (its focus proxy). A box that is only
// looked at, as most of the chart's are in a lesson, then costs no document, layout, viewport
// or scroll bars: in a classroom on one server each pupil's copy pays for those.
class LightTextArea : public QFrame {
    Q_OBJECT
public:
    explicit LightTextArea(QWidget* parent);

    // The look its table line gives it (font and colours are set on the box itself).
    void setLook(const Control& c);
    void setPlainText(const QString& text);
    [[nodiscard]] QString toPlainText() const;
    // The editor, built now if the box was only drawn so far.
    TextArea* editor();
    [[nodiscard]] bool isBuilt() const { return m_editor != nullptr; }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    [[nodiscard]] QRect viewportRect() const;
    void pass(QEvent* e);

    Control m_control;
    QString m_text; // as the editor would hold it: paragraphs joined by LF
    TextArea* m_editor = nullptr;
    bool m_passing = false;
};

// A command button. Enter presses it when it has the focus, as Space does; no button is a
// default button, so Enter on anything else does nothing.
class PushButton : public QPushButton {
public:
    PushButton(const QString& text, QWidget* parent) : QPushButton(text, parent) { setAutoDefault(false); }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
        if (enter && mods == Qt::NoModifier) {
            // A held key presses once: an answer or a hint is not given again by key repeat.
            if (!e->isAutoRepeat())
                click();
            e->accept();
            return;
        }
        QPushButton::keyPressEvent(e);
    }
};

// A frame. A class of its own, so that the form's interface for it is asked before the
// toolkit's for a plain group box.
class FrameBox : public QGroupBox {
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;
};

} // namespace form
