/*
 * Decides what a screen reader finds of a form: the host window or frame as a list of its
 * reachable controls, and a multi-line box as text with no children. A factory, installed once for
 * the program, is asked by the toolkit for an object's interface; it looks up the object's form
 * and answers only while that form says it answers for its host. Child lists are not kept: each
 * query asks the form again, so a control shown, hidden or covered since then needs no notice
 * here.
 */
#include "formaccess.h"

#include "form.h"
#include "widgets.h"

#include <QAccessibleWidget>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <algorithm>

namespace form {
namespace {

// Something a pupil reads or presses. Lines, shapes and pictures only draw.
bool isReadable(const Control& c, const QWidget* w)
{
    // Asked first, so the mark leaves out a box as well as a label with text.
    if (c.isUnread)
        return false;
    if (isBoxKind(c.kind))
        return true;
    // The widget's present text counts, not the table's: a label filled later is read, and one
    // emptied drops out.
    return c.kind == Kind::Label && !static_cast<const QLabel*>(w)->text().isEmpty();
}

// The window or frame a form is built on, as a screen reader sees it: its children are the
// controls the covered rule leaves reachable, and nothing else.
class FormHost : public QAccessibleWidget {
public:
    // The role is worked out by a static function because the base class needs it before this
    // object exists.
    explicit FormHost(QWidget* w) : QAccessibleWidget(w, ownRole(w)) {}

    QAccessible::Role role() const override
    {
        const Form* f = Form::of(widget());
        // A role set on the form wins; NoRole falls back to the one chosen at construction.
        return f && f->accessibleRole() != QAccessible::NoRole ? f->accessibleRole()
                                                               : QAccessibleWidget::role();
    }
    int childCount() const override { return static_cast<int>(children().size()); }
    QAccessibleInterface* child(int index) const override
    {
        // The list is made afresh here and in indexOfChild, so an index holds only until some
        // control is shown, hidden or covered.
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
        // Matched by the widget behind the interface, since the list holds widgets; a widget that
        // cannot be reached gives -1.
        const auto it = std::find(c.begin(), c.end(), child->object());
        return it == c.end() ? -1 : static_cast<int>(it - c.begin());
    }
    QString text(QAccessible::Text t) const override
    {
        QString s = QAccessibleWidget::text(t);
        // The title stands in only when the toolkit has no name to give, so a name set on the
        // frame wins.
        if (s.isEmpty() && t == QAccessible::Name)
            if (const auto* g = qobject_cast<const QGroupBox*>(widget()))
                s = g->title();
        return s;
    }

private:
    static QAccessible::Role ownRole(const QWidget* w)
    {
        // Asked before isWindow(), which is true of an open dialog too and would make it a plain
        // window.
        if (qobject_cast<const QDialog*>(w))
            return QAccessible::Dialog;
        if (qobject_cast<const QGroupBox*>(w))
            return QAccessible::Grouping;
        return w->isWindow() ? QAccessible::Window : QAccessible::Client;
    }
    std::vector<QWidget*> children() const
    {
        const Form* f = Form::of(widget());
        // The form's controls come first, in reading order, and other visible children follow. The
        // owns() test below keeps a visible control marked unread from coming back in that way.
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
        // The cast matters: the text interface is a second base at its own address, and the caller
        // gets only a bare pointer.
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    void selection(int index, int* start, int* end) const override
    {
        // There is one selection at most, so any index but 0 gives an empty range.
        const QTextCursor c = edit()->textCursor();
        *start = index == 0 && c.hasSelection() ? c.selectionStart() : 0;
        *end = index == 0 && c.hasSelection() ? c.selectionEnd() : 0;
    }
    int selectionCount() const override { return edit()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override
    {
        // textCursor() hands out a copy; nothing changes in the editor until the copy is set back.
        QTextCursor c = edit()->textCursor();
        c.clearSelection();
        edit()->setTextCursor(c);
    }
    void setSelection(int, int start, int end) override
    {
        QTextCursor c = edit()->textCursor();
        // The first call puts both ends at start, the second moves only the caret: 2 and 5 select
        // characters 2 to 4, with the caret at 5.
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
        // A cursor of its own, so measuring does not move the pupil's caret.
        QTextCursor c(edit()->document());
        c.setPosition(std::clamp(offset, 0, characterCount()));
        QRect r = edit()->cursorRect(c);
        const QString ch = text(offset, offset + 1);
        // The cursor's rectangle is only as wide as a caret, so it is widened to the character;
        // past the last one there is none, and 1 pixel stands for it.
        r.setWidth(ch.isEmpty() ? 1 : edit()->fontMetrics().horizontalAdvance(ch));
        return QRect(edit()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return edit()->cursorForPosition(edit()->viewport()->mapFromGlobal(point)).position();
    }
    void scrollToSubstring(int start, int) override
    {
        // The view can only be made to follow the caret, so the caret moves first.
        setCursorPosition(start);
        edit()->ensureCursorVisible();
    }
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        // The whole text is reported as one run without attributes.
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
        // A text area hosts no form itself; the form that built it is found through its parent.
        const Form* f = Form::of(area->parentWidget());
        return f && f->answersForHost() ? new TextAreaAccess(area) : nullptr;
    }
    const Form* f = Form::of(w);
    return f && f->answersForHost() ? new FormHost(w) : nullptr;
}

} // namespace

void answerForHost(QWidget* window)
{
    static const bool factoryInstalled = (QAccessible::installFactory(formHostFactory), true);
    Q_UNUSED(factoryInstalled);
    // Must follow the installation: the interface thrown away here is made again through the
    // factories at the next query.
    remakeAccessibleUnless<FormHost>(window);
}

std::vector<QWidget*> Form::readableControls() const
{
    std::vector<QWidget*> out;
    // Timers and painted lines have no widget, so that test comes before isReadable, which reads
    // the label's widget.
    for (const Entry& e : m_entries)
        if (e.widget && e.shown && !covered(e) && isReadable(*e.control, e.widget))
            out.push_back(e.widget);
    // Reading order: as the window states it, then by the line a control starts on and from
    // the left.
    auto rank = [this](const QWidget* w) {
        for (std::size_t i = 0; i < m_readingOrder.size(); ++i)
            if (widget(m_readingOrder[i]) == w)
                return static_cast<int>(i);
        // With three names stated, those controls rank 0 to 2 and all others 3, after them.
        return static_cast<int>(m_readingOrder.size());
    };
    std::stable_sort(out.begin(), out.end(), [&rank](const QWidget* a, const QWidget* b) {
        const int ra = rank(a), rb = rank(b);
        if (ra != rb)
            return ra < rb;
        // Tops are compared to the pixel: a control at y 100, x 300 comes before one at y 101, x
        // 5. Those at the same place keep the table's order, as the sort is stable.
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    return out;
}

} // namespace form
