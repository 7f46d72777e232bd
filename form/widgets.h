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

// A rectangle, filled or not, with its border drawn inside its area.
class ShapeWidget : public QWidget {
public:
    ShapeWidget(const Control& c, QWidget* parent)
        : QWidget(parent), m_rounded(c.kind == Kind::RoundRect), m_fill(c.backRgb),
          m_border(c.foreRgb == kNone ? 0x000000 : c.foreRgb), m_width(c.lineWidth)
    {
        if (m_fill == kNone)
            setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const qreal half = m_width / 2.0;
        const QRectF r = QRectF(rect()).adjusted(half, half, -half, -half);
        p.setPen(QPen(rgb(m_border, this), m_width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(m_fill == kNone ? QBrush(Qt::NoBrush) : QBrush(rgb(m_fill, this)));
        if (m_rounded) {
            p.setRenderHint(QPainter::Antialiasing);
            const qreal radius = std::min(r.width(), r.height()) / 8.0;
            p.drawRoundedRect(r, radius, radius);
        } else {
            p.drawRect(r);
        }
    }

private:
    bool m_rounded;
    int m_fill, m_border, m_width;
};

// A straight line. The widget spans the line's bounding box, grown by the pen, and lets
// every click through to what lies beneath.
class LineWidget : public QWidget {
public:
    LineWidget(const Control& c, QWidget* parent)
        : QWidget(parent), m_colour(c.foreRgb == kNone ? 0x000000 : c.foreRgb), m_width(c.lineWidth)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const QPoint a(px(c.x), px(c.y)), b(px(c.w), px(c.h));
        const int grow = (m_width + 1) / 2;
        const QRect box = QRect(a, b).normalized().adjusted(-grow, -grow, grow + 1, grow + 1);
        m_a = a - box.topLeft();
        m_b = b - box.topLeft();
        setGeometry(box);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QPen(rgb(m_colour, this), m_width, Qt::SolidLine, Qt::FlatCap));
        // Odd widths are centred on the pixel row or column the line names.
        const QPointF shift = (m_width % 2) ? QPointF(0.5, 0.5) : QPointF(0, 0);
        QPointF a = QPointF(m_a) + shift, b = QPointF(m_b) + shift;
        // A flat cap stops at the end point, the middle of the end pixel, and the rasterizer
        // then drops one end pixel. Pushed out half a pixel at each end, a level or upright
        // line covers exactly the pixels from one end to the other, whatever its width.
        if (m_a.y() == m_b.y()) {
            const qreal out = a.x() < b.x() ? 0.5 : -0.5;
            a.rx() -= out, b.rx() += out;
        } else if (m_a.x() == m_b.x()) {
            const qreal out = a.y() < b.y() ? 0.5 : -0.5;
            a.ry() -= out, b.ry() += out;
        }
        p.drawLine(a, b);
    }

private:
    int m_colour, m_width;
    QPoint m_a, m_b;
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
