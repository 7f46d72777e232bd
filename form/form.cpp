#include "form.h"

#include "formaccess.h"
#include "icon.h"
#include "look.h"
#include "palette.h"
#include "widgets.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace form {

void textLongerThanItsTableField()
{
    // Reached only by a line made while the program runs (a table's own lines are checked as
    // they compile); the text was cut to the field.
    Q_ASSERT_X(false, "form::putTableText", "a text longer than its field");
}

namespace {

std::unordered_map<const QWidget*, const Form*>& hosts()
{
    static std::unordered_map<const QWidget*, const Form*> map;
    return map;
}

} // namespace

Form::Form(QWidget* window, std::span<const Control> table) : QObject(window), m_window(window)
{
    hosts()[window] = this;
    answerForHost(window);
    m_entries.resize(table.size());
    QRect ground;
    // Built from the bottom of the stack up, so that each control is raised over the ones
    // listed below it.
    for (std::size_t i = table.size(); i-- > 0;) {
        Entry& e = m_entries[i];
        e.control = &table[i];
        e.shown = !e.control->startsHidden;
        if (e.control->kind == Kind::Timer) {
            e.timer = new QTimer(window);
            e.timer->setObjectName(QString::fromUtf8(e.control->name));
            e.timer->setInterval(e.control->interval);
            // A coarse timer may tick up to 5 % early; a window's timer keeps all of its time.
            e.timer->setTimerType(Qt::PreciseTimer);
            continue;
        }
        if (paints(i, table)) {
            e.painted = true;
            const Control& c = *e.control;
            if (c.kind == Kind::Line)
                e.area = lineArea(c);
            else if (c.kind == Kind::Label)
                e.area = labelArea(c, window);
            else
                e.area = QRect(px(c.x), px(c.y), px(c.w), px(c.h));
            if (!m_ground)
                m_ground = new Ground(*this, window);
            ground |= e.area;
            continue;
        }
        e.widget = build(*e.control, window);
        if (e.control->kind == Kind::TextBox) {
            e.realised = false;
            e.text = QString::fromUtf8(e.control->text);
            e.waiting = !e.text.isEmpty();
        }
        if (*e.control->accessName)
            e.widget->setAccessibleName(QString::fromUtf8(e.control->accessName));
        e.widget->setObjectName(QString::fromUtf8(e.control->name));
        if (e.control->isNoTabStop)
            e.widget->setFocusPolicy(Qt::NoFocus);
    }
    if (m_ground)
        m_ground->setGeometry(ground);
    linkCovering();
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
        if (c.isMultiLine && c.isLight)
            w = new LightTextArea(parent);
        else if (c.isMultiLine)
            w = new TextArea(parent);
        else
            w = new LineBox(c.hasBorder, parent);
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
        // A checked name points into the table itself.
        if (m_entries[i].control->name == name || std::strcmp(m_entries[i].control->name, name) == 0)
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

// A text box takes its font, colours, settings and text when it is first seen, or first
// asked for its text. Most of a study window's boxes lie covered when it opens, and many
// are never uncovered before it closes; until then nobody can see or reach them, and setting
// each property makes the toolkit lay out the box's text again.
void Form::realise(const Entry& e) const
{
    if (!e.realised) {
        e.realised = true;
        styleTextBox(e.widget, *e.control);
    }
    if (e.waiting) {
        e.waiting = false;
        putText(e.widget, e.text);
        e.text.clear();
    }
}

bool Form::isShown(const char* name) const
{
    const int i = indexOf(name);
    return i >= 0 && m_entries[i].shown;
}

void Form::setText(const char* name, const QString& text)
{
    const int i = indexOf(name);
    Q_ASSERT_X(i >= 0, "form::Form::setText", name);
    if (i < 0)
        return;
    Entry& e = m_entries[i];
    QWidget* w = e.widget;
    if (e.control->kind == Kind::TextBox) {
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
    } else if (e.painted && e.control->kind == Kind::Label) {
        e.caption = text;
        m_ground->update(e.area.translated(-m_ground->pos()));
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
        styleTextBox(e.widget, *e.control);
    }
    if (e.waiting)
        return asShown(*e.control, e.text);
    if (e.painted)
        return e.control->kind == Kind::Label ? givenText(e) : QString();
    QWidget* w = e.widget;
    if (auto* t = qobject_cast<QLineEdit*>(w))
        return t->text();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        return p->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    if (auto* p = qobject_cast<LightTextArea*>(w))
        return p->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    return {};
}

QPlainTextEdit* Form::textArea(const char* name) const
{
    QWidget* w = widget(name);
    if (auto* light = qobject_cast<LightTextArea*>(w))
        return light->editor();
    return qobject_cast<QPlainTextEdit*>(w);
}

QString Form::caption(const char* name) const
{
    const int i = indexOf(name);
    if (i < 0)
        return {};
    const Entry& e = m_entries[i];
    if (e.control->kind != Kind::Button && e.control->kind != Kind::CheckBox)
        return {};
    return givenText(e);
}

QString Form::givenText(const Entry& e) { return e.caption.value_or(QString::fromUtf8(e.control->text)); }

bool Form::isTicked(const char* name) const
{
    const auto* b = get<QCheckBox>(name);
    return b && b->isChecked();
}

void Form::setTabOrder(std::span<const char* const> names, std::span<const char* const> last)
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
        if (e.widget && e.widget->focusPolicy() != Qt::NoFocus && !listed(e.control->name))
            chain(e.widget);
    for (const char* n : last)
        chain(widget(n));
}

void Form::focusFirst(std::span<const char* const> names, const QString& note)
{
    if (m_noted) {
        m_noted->removeEventFilter(this);
        m_noted->setAccessibleDescription({});
        m_noted = nullptr;
    }
    for (const char* n : names)
        if (isReachable(n)) {
            QWidget* w = widget(n);
            if (!note.isEmpty()) {
                // Before the focus moves, so that the reader finds it as it follows the focus.
                w->setAccessibleDescription(note);
                m_noted = w;
                w->installEventFilter(this);
            }
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
}

bool Form::eventFilter(QObject* watched, QEvent* event)
{
    // The note was heard as the focus arrived; leaving takes it off.
    if (watched == m_noted && event->type() == QEvent::FocusOut) {
        m_noted->removeEventFilter(this);
        m_noted->setAccessibleDescription({});
        m_noted = nullptr;
    }
    return QObject::eventFilter(watched, event);
}

QWidget* Form::cancelButton() const
{
    for (const Entry& e : m_entries)
        if (e.control->isCancel)
            return e.widget;
    return nullptr;
}

} // namespace form
