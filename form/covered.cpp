#include "form.h"

#include <QRegion>
#include <QWidget>

#include <utility>

// The covered rule: a control wholly covered by shown opaque controls above it is taken off
// screen, and comes back as soon as whatever covers it is hidden.

namespace form {
namespace {

bool isOpaque(const Control& c)
{
    // A rectangle covers what lies below it only when it is filled.
    return isBoxKind(c.kind) || ((c.kind == Kind::Rect || c.kind == Kind::RoundRect) && c.backRgb != kNone);
}

} // namespace

void Form::linkCovering()
{
    for (Entry& e : m_entries)
        if (e.widget) {
            e.area = e.widget->geometry();
            e.opaque = isOpaque(*e.control);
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
    if (e.painted)
        m_ground->update(e.area.translated(-m_ground->pos()));
    if (!e.widget)
        return;
    apply(e);
    for (int k : e.covers)
        apply(m_entries[k]);
}

bool Form::isReachable(const char* name) const
{
    const int i = indexOf(name);
    return i >= 0 && m_entries[i].widget && m_entries[i].shown && !covered(m_entries[i]);
}

} // namespace form
