#include "form.h"

#include "fonts.h"
#include "icon.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegion>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace form {
namespace {

QColor rgb(int value, const QWidget* w)
{
    if (value == kWindowColour)
        return w->palette().color(QPalette::Base);
    return QColor::fromRgb(static_cast<QRgb>(value));
}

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

void setColours(QWidget* w, const Control& c, QPalette::ColorRole backRole, QPalette::ColorRole textRole)
{
    if (c.backRgb == kNone && c.foreRgb == kNone)
        return;
    // Tables repeat a handful of colour pairs; one palette per pair and widget class is shared
    // by every widget that asks for it, instead of each building its own.
    struct Key {
        const QMetaObject* kind;
        int back, fore, backRole, textRole;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept
        {
            return qHashMulti(0, k.kind, k.back, k.fore, k.backRole, k.textRole);
        }
    };
    static std::unordered_map<Key, QPalette, KeyHash> made;
    const Key key{w->metaObject(), c.backRgb, c.foreRgb, backRole, textRole};
    auto it = made.find(key);
    if (it == made.end()) {
        QPalette pal = w->palette();
        if (c.backRgb != kNone)
            pal.setColor(backRole, rgb(c.backRgb, w));
        if (c.foreRgb != kNone)
            pal.setColor(textRole, rgb(c.foreRgb, w));
        it = made.emplace(key, pal).first;
    }
    w->setPalette(it->second);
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

// A frame. A class of its own, so that the form's interface for it is asked before the
// toolkit's for a plain group box.
class FrameBox : public QGroupBox {
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;
};

// Something a pupil reads or presses. Lines, shapes and pictures only draw.
bool isReadable(const Control& c, const QWidget* w)
{
    switch (c.kind) {
    case Kind::TextBox:
    case Kind::Button:
    case Kind::CheckBox:
    case Kind::Frame:
        return true;
    case Kind::Label:
        return !static_cast<const QLabel*>(w)->text().isEmpty();
    case Kind::Rect:
    case Kind::RoundRect:
    case Kind::Line:
    case Kind::Picture:
    case Kind::Timer:
        break;
    }
    return false;
}

std::unordered_map<const QWidget*, const Form*>& hosts()
{
    static std::unordered_map<const QWidget*, const Form*> map;
    return map;
}

// The window or frame a form is built on, as a screen reader sees it: its children are the
// controls the covered rule leaves reachable, and nothing else.
class FormHost : public QAccessibleWidget {
public:
    explicit FormHost(QWidget* w) : QAccessibleWidget(w, ownRole(w)) {}

    QAccessible::Role role() const override
    {
        const Form* f = Form::of(widget());
        return f && f->accessibleRole() != QAccessible::NoRole ? f->accessibleRole()
                                                               : QAccessibleWidget::role();
    }
    int childCount() const override { return static_cast<int>(children().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const std::vector<QWidget*> c = children();
        return index >= 0 && index < static_cast<int>(c.size())
                   ? QAccessible::queryAccessibleInterface(c[index])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        const std::vector<QWidget*> c = children();
        const auto it = std::find(c.begin(), c.end(), child->object());
        return it == c.end() ? -1 : static_cast<int>(it - c.begin());
    }
    QString text(QAccessible::Text t) const override
    {
        QString s = QAccessibleWidget::text(t);
        if (s.isEmpty() && t == QAccessible::Name)
            if (const auto* g = qobject_cast<const QGroupBox*>(widget()))
                s = g->title();
        return s;
    }

private:
    static QAccessible::Role ownRole(const QWidget* w)
    {
        if (qobject_cast<const QDialog*>(w))
            return QAccessible::Dialog;
        if (qobject_cast<const QGroupBox*>(w))
            return QAccessible::Grouping;
        return w->isWindow() ? QAccessible::Window : QAccessible::Client;
    }
    std::vector<QWidget*> children() const
    {
        const Form* f = Form::of(widget());
        std::vector<QWidget*> c = f ? f->readableControls() : std::vector<QWidget*>();
        // Children the form did not build (none in the windows as laid out) keep their place.
        for (QObject* o : widget()->children())
            if (auto* w = qobject_cast<QWidget*>(o);
                w && !w->isWindow() && w->isVisible() && !(f && f->owns(w)))
                c.push_back(w);
        return c;
    }
};

// A multi-line text box as a screen reader reads it: its text, and nothing inside it. The
// toolkit's own would show the reader the box's viewport and its scroll bars' holders, shown
// or not, as unnamed boxes of their own.
class TextAreaAccess : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TextAreaAccess(QPlainTextEdit* w) : QAccessibleWidget(w, QAccessible::EditableText) {}

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Value ? edit()->toPlainText() : QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.multiLine = true;
        s.readOnly = edit()->isReadOnly();
        s.editable = !s.readOnly;
        s.selectableText = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    void selection(int index, int* start, int* end) const override
    {
        const QTextCursor c = edit()->textCursor();
        *start = index == 0 && c.hasSelection() ? c.selectionStart() : 0;
        *end = index == 0 && c.hasSelection() ? c.selectionEnd() : 0;
    }
    int selectionCount() const override { return edit()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override
    {
        QTextCursor c = edit()->textCursor();
        c.clearSelection();
        edit()->setTextCursor(c);
    }
    void setSelection(int, int start, int end) override
    {
        QTextCursor c = edit()->textCursor();
        c.setPosition(start);
        c.setPosition(end, QTextCursor::KeepAnchor);
        edit()->setTextCursor(c);
    }
    int cursorPosition() const override { return edit()->textCursor().position(); }
    void setCursorPosition(int position) override
    {
        QTextCursor c = edit()->textCursor();
        c.setPosition(position);
        edit()->setTextCursor(c);
    }
    // Positions in the document count each line end as one character, as the plain text does.
    QString text(int start, int end) const override { return edit()->toPlainText().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(edit()->toPlainText().size()); }
    QRect characterRect(int offset) const override
    {
        QTextCursor c(edit()->document());
        c.setPosition(std::clamp(offset, 0, characterCount()));
        QRect r = edit()->cursorRect(c);
        const QString ch = text(offset, offset + 1);
        r.setWidth(ch.isEmpty() ? 1 : edit()->fontMetrics().horizontalAdvance(ch));
        return QRect(edit()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return edit()->cursorForPosition(edit()->viewport()->mapFromGlobal(point)).position();
    }
    void scrollToSubstring(int start, int) override
    {
        setCursorPosition(start);
        edit()->ensureCursorVisible();
    }
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    QPlainTextEdit* edit() const { return static_cast<QPlainTextEdit*>(widget()); }
};

QAccessibleInterface* formHostFactory(const QString& className, QObject* object)
{
    auto* w = qobject_cast<QWidget*>(object);
    // Answered at the object's own class, before the toolkit's interface for a base class.
    if (!w || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    if (auto* area = qobject_cast<TextArea*>(w)) {
        const Form* f = Form::of(area->parentWidget());
        return f && f->answersForHost() ? new TextAreaAccess(area) : nullptr;
    }
    const auto it = hosts().find(w);
    return it == hosts().end() || !it->second->answersForHost() ? nullptr : new FormHost(w);
}

bool isOpaque(const Control& c)
{
    switch (c.kind) {
    case Kind::TextBox:
    case Kind::Button:
    case Kind::CheckBox:
    case Kind::Frame:
        return true;
    case Kind::Rect:
    case Kind::RoundRect:
        return c.backRgb != kNone;
    case Kind::Label:
    case Kind::Line:
    case Kind::Picture:
    case Kind::Timer:
        break;
    }
    return false;
}

} // namespace

Form::Form(QWidget* window, std::span<const Control> table) : QObject(window), m_window(window)
{
    static const bool factoryInstalled = (QAccessible::installFactory(formHostFactory), true);
    Q_UNUSED(factoryInstalled);
    hosts()[window] = this;
    remakeAccessibleUnless<FormHost>(window);
    m_entries.resize(table.size());
    // Built from the bottom of the stack up, so that each control is raised over the ones
    // listed below it.
    for (std::size_t i = table.size(); i-- > 0;) {
        Entry& e = m_entries[i];
        e.control = table[i];
        e.shown = !e.control.startsHidden;
        if (e.control.kind == Kind::Timer) {
            e.timer = new QTimer(window);
            e.timer->setObjectName(QString::fromUtf8(e.control.name));
            e.timer->setInterval(e.control.interval);
            // A coarse timer may tick up to 5 % early; a window's timer keeps all of its time.
            e.timer->setTimerType(Qt::PreciseTimer);
            continue;
        }
        e.widget = build(e.control, window);
        if (e.control.kind == Kind::Button || e.control.kind == Kind::CheckBox)
            e.caption = QString::fromUtf8(e.control.text);
        if (e.control.kind == Kind::TextBox) {
            e.realised = false;
            e.text = QString::fromUtf8(e.control.text);
            e.waiting = !e.text.isEmpty();
        }
        if (*e.control.accessName)
            e.widget->setAccessibleName(QString::fromUtf8(e.control.accessName));
        e.widget->setObjectName(QString::fromUtf8(e.control.name));
        e.area = e.widget->geometry();
        e.opaque = isOpaque(e.control);
    }
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        Entry& below = m_entries[i];
        if (!below.widget)
            continue;
        for (std::size_t j = 0; j < i; ++j) {
            const Entry& above = m_entries[j];
            if (above.widget && above.opaque && above.area.intersects(below.area)) {
                below.coveredBy.push_back(static_cast<int>(j));
                m_entries[j].covers.push_back(static_cast<int>(i));
            }
        }
    }
    // A child of a window not yet shown appears with it unless hidden, so only what starts
    // hidden or covered needs telling.
    for (Entry& e : m_entries) {
        if (!e.widget)
            continue;
        if (e.widget->parentWidget()->isVisible() || !(e.shown && !covered(e)))
            apply(e);
        else
            realise(e);
    }
}

Form::~Form()
{
    if (auto it = hosts().find(m_window); it != hosts().end() && it->second == this)
        hosts().erase(it);
}

const Form* Form::of(const QWidget* host)
{
    const auto it = hosts().find(host);
    return it == hosts().end() ? nullptr : it->second;
}

bool Form::owns(const QWidget* w) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [w](const Entry& e) { return e.widget == w; });
}

std::vector<QWidget*> Form::readableControls() const
{
    std::vector<QWidget*> out;
    for (const Entry& e : m_entries)
        if (e.widget && e.shown && !covered(e) && isReadable(e.control, e.widget))
            out.push_back(e.widget);
    // Reading order: as the window states it, then by the line a control starts on and from
    // the left.
    auto rank = [this](const QWidget* w) {
        for (std::size_t i = 0; i < m_readingOrder.size(); ++i)
            if (widget(m_readingOrder[i]) == w)
                return static_cast<int>(i);
        return static_cast<int>(m_readingOrder.size());
    };
    std::stable_sort(out.begin(), out.end(), [&rank](const QWidget* a, const QWidget* b) {
        const int ra = rank(a), rb = rank(b);
        if (ra != rb)
            return ra < rb;
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    return out;
}

void Form::setAccessibleName(const char* name, const QString& accessibleName)
{
    const int i = indexOf(name);
    if (i < 0 || !m_entries[i].widget)
        return;
    Entry& e = m_entries[i];
    // Naming a control makes the toolkit build its accessible interface at once; out of reach,
    // nobody can ask for the name, so it waits like a covered box's text.
    if (e.shown && !covered(e)) {
        e.nameWaiting = false;
        e.widget->setAccessibleName(accessibleName);
    } else {
        e.nameWaiting = true;
        e.name = accessibleName;
    }
}

QWidget* Form::build(const Control& c, QWidget* parent)
{
    const QRect area(px(c.x), px(c.y), px(c.w), px(c.h));
    const QString text = QString::fromUtf8(c.text);
    QWidget* w = nullptr;
    switch (c.kind) {
    case Kind::Label: {
        auto* l = new QLabel(parent);
        statedFont(l, c);
        l->setTextFormat(Qt::PlainText);
        l->setText(text);
        l->setAlignment(horizontal(c.alignment) | Qt::AlignTop);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        setColours(l, c, QPalette::Window, QPalette::WindowText);
        w = l;
        break;
    }
    case Kind::TextBox:
        // Its look and its text come when it is first seen (Form::realise).
        w = c.isMultiLine ? static_cast<QWidget*>(new TextArea(parent)) : new LineBox(c.hasBorder, parent);
        break;
    case Kind::Button: {
        auto* b = new PushButton(text, parent);
        statedFont(b, c);
        w = b;
        break;
    }
    case Kind::CheckBox: {
        auto* b = new QCheckBox(text, parent);
        statedFont(b, c);
        b->setChecked(c.isTicked);
        b->setAutoFillBackground(true);
        // A button fills with its Button colour, not Window.
        setColours(b, c, b->backgroundRole(), QPalette::WindowText);
        w = b;
        break;
    }
    case Kind::Frame: {
        auto* f = new FrameBox(text, parent);
        statedFont(f, c);
        f->setAutoFillBackground(true);
        setColours(f, c, QPalette::Window, QPalette::WindowText);
        w = f;
        break;
    }
    case Kind::Rect:
    case Kind::RoundRect:
        w = new ShapeWidget(c, parent);
        break;
    case Kind::Line:
        w = new LineWidget(c, parent);
        break;
    case Kind::Picture: {
        auto* l = new QLabel(parent);
        l->setPixmap(form::programPixmap());
        l->setScaledContents(true);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        w = l;
        break;
    }
    case Kind::Timer:
        break;
    }
    if (c.kind == Kind::Label && (c.w == 0 || c.h == 0)) {
        // A side given as 0 takes the text's extent, e.g. a centred heading of a stated width.
        const QSize text = w->sizeHint();
        w->setGeometry(area.x(), area.y(), c.w == 0 ? text.width() : area.width(),
                       c.h == 0 ? text.height() : area.height());
    } else if (c.kind != Kind::Line) {
        w->setGeometry(area);
    }
    return w; // built bottom first, so each new sibling already lies on top
}

int Form::indexOf(const char* name) const
{
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (std::strcmp(m_entries[i].control.name, name) == 0)
            return static_cast<int>(i);
    return -1;
}

QWidget* Form::widget(const char* name) const
{
    const int i = indexOf(name);
    return i < 0 ? nullptr : m_entries[i].widget;
}

QTimer* Form::timer(const char* name) const
{
    const int i = indexOf(name);
    return i < 0 ? nullptr : m_entries[i].timer;
}

bool Form::covered(const Entry& e) const
{
    if (e.area.isEmpty())
        return true;
    // Most answers need no region: nothing shown lies above, or one control covers it whole.
    int overlapping = 0;
    for (int j : e.coveredBy) {
        const Entry& above = m_entries[j];
        if (!above.shown)
            continue;
        if (above.area.contains(e.area))
            return true;
        ++overlapping;
    }
    if (overlapping < 2)
        return false;
    QRegion rest(e.area);
    for (int j : e.coveredBy) {
        const Entry& above = m_entries[j];
        if (above.shown)
            rest -= QRegion(above.area);
    }
    return rest.isEmpty();
}

void Form::apply(Entry& e)
{
    const bool visible = e.shown && !covered(e);
    if (visible) {
        realise(e);
        if (e.nameWaiting) {
            e.nameWaiting = false;
            e.widget->setAccessibleName(std::exchange(e.name, {}));
        }
    }
    // Left to itself the toolkit would hand the focus on to the next control in the tab order
    // (from スタート to 戻る, one Space away from closing the quiz); the handler says where it goes.
    else if (e.widget->hasFocus())
        e.widget->clearFocus();
    e.widget->setVisible(visible);
}

// A text box takes its font, colours, settings and text when it is first seen, or first
// asked for its text. Most of a study window's boxes lie covered when it opens, and many
// are never uncovered before it closes; until then nobody can see or reach them, and setting
// each property makes the toolkit lay out the box's text again.
void Form::realise(const Entry& e) const
{
    if (!e.realised) {
        e.realised = true;
        styleTextBox(e.widget, e.control);
    }
    if (e.waiting) {
        e.waiting = false;
        putText(e.widget, e.text);
        e.text.clear();
    }
}

void Form::setShown(const char* name, bool shown)
{
    const int i = indexOf(name);
    Q_ASSERT_X(i >= 0, "form::Form::setShown", name);
    if (i < 0)
        return;
    Entry& e = m_entries[i];
    if (e.shown == shown)
        return; // handlers show what is already shown; nothing below it changes then
    e.shown = shown;
    if (!e.widget)
        return;
    apply(e);
    for (int k : e.covers)
        apply(m_entries[k]);
}

bool Form::isShown(const char* name) const
{
    const int i = indexOf(name);
    return i >= 0 && m_entries[i].shown;
}

bool Form::isReachable(const char* name) const
{
    const int i = indexOf(name);
    return i >= 0 && m_entries[i].widget && m_entries[i].shown && !covered(m_entries[i]);
}

void Form::setText(const char* name, const QString& text)
{
    const int i = indexOf(name);
    Q_ASSERT_X(i >= 0, "form::Form::setText", name);
    if (i < 0)
        return;
    Entry& e = m_entries[i];
    QWidget* w = e.widget;
    if (e.control.kind == Kind::TextBox) {
        // Out of sight, the text waits in the form rather than in the box.
        if (e.shown && !covered(e)) {
            realise(e);
            putText(w, text);
        } else {
            e.waiting = true;
            e.text = text;
        }
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(text);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setText(text);
        e.caption = text;
    } else {
        Q_ASSERT_X(false, "form::Form::setText", name);
    }
}

QString Form::text(const char* name) const
{
    const int i = indexOf(name);
    if (i < 0)
        return {};
    const Entry& e = m_entries[i];
    // Asked for, a box takes its look; its text stays in the form until the box can be seen.
    if (!e.realised) {
        e.realised = true;
        styleTextBox(e.widget, e.control);
    }
    if (e.waiting)
        return asShown(e.control, e.text);
    QWidget* w = e.widget;
    if (auto* t = qobject_cast<QLineEdit*>(w))
        return t->text();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        return p->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    return {};
}

QString Form::caption(const char* name) const
{
    const int i = indexOf(name);
    return i < 0 ? QString() : m_entries[i].caption;
}

bool Form::isTicked(const char* name) const
{
    const auto* b = get<QCheckBox>(name);
    return b && b->isChecked();
}

void Form::setTabOrder(std::initializer_list<const char*> names, std::initializer_list<const char*> last)
{
    QWidget* previous = nullptr;
    auto chain = [&previous](QWidget* w) {
        if (!w)
            return;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    };
    auto listed = [&names, &last](const char* name) {
        for (const auto* list : {&names, &last})
            for (const char* n : *list)
                if (std::strcmp(n, name) == 0)
                    return true;
        return false;
    };
    for (const char* n : names)
        chain(widget(n));
    for (const Entry& e : m_entries)
        if (e.widget && e.widget->focusPolicy() != Qt::NoFocus && !listed(e.control.name))
            chain(e.widget);
    for (const char* n : last)
        chain(widget(n));
}

void Form::focusFirst(std::span<const char* const> names, const QString& note)
{
    if (m_noted)
        m_noted->setAccessibleDescription({});
    for (const char* n : names)
        if (isReachable(n)) {
            QWidget* w = widget(n);
            if (!note.isEmpty()) {
                // Before the focus moves, so that the reader finds it as it follows the focus.
                w->setAccessibleDescription(note);
                m_noted = w;
            }
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
}

QWidget* Form::cancelButton() const
{
    for (const Entry& e : m_entries)
        if (e.control.isCancel)
            return e.widget;
    return nullptr;
}

} // namespace form

#include "form.moc"
