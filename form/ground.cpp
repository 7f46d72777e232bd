#include "widgets.h"

#include "twips.h"

#include <QPaintEvent>

#include <algorithm>

namespace form {

void drawShape(QPainter& p, QSize size, const Control& c, const QWidget* w)
{
    const int width = c.lineWidth;
    const int border = c.foreRgb == kNone ? 0x000000 : c.foreRgb;
    const qreal half = width / 2.0;
    const QRectF r = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(half, half, -half, -half);
    p.setPen(QPen(rgb(border, w), width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(c.backRgb == kNone ? QBrush(Qt::NoBrush) : QBrush(rgb(c.backRgb, w)));
    if (c.kind == Kind::RoundRect) {
        p.setRenderHint(QPainter::Antialiasing);
        const qreal radius = std::min(r.width(), r.height()) / 8.0;
        p.drawRoundedRect(r, radius, radius);
    } else {
        p.drawRect(r);
    }
}

QRect lineArea(const Control& c)
{
    const QPoint a(px(c.x), px(c.y)), b(px(c.w), px(c.h));
    const int grow = (c.lineWidth + 1) / 2;
    return QRect(a, b).normalized().adjusted(-grow, -grow, grow + 1, grow + 1);
}

void drawLine(QPainter& p, const Control& c, const QWidget* w)
{
    const QPoint corner = lineArea(c).topLeft();
    const QPoint ea = QPoint(px(c.x), px(c.y)) - corner, eb = QPoint(px(c.w), px(c.h)) - corner;
    const int width = c.lineWidth;
    p.setPen(QPen(rgb(c.foreRgb == kNone ? 0x000000 : c.foreRgb, w), width, Qt::SolidLine, Qt::FlatCap));
    // Odd widths are centred on the pixel row or column the line names.
    const QPointF shift = (width % 2) ? QPointF(0.5, 0.5) : QPointF(0, 0);
    QPointF a = QPointF(ea) + shift, b = QPointF(eb) + shift;
    // A flat cap stops at the end point, the middle of the end pixel, and the rasterizer
    // then drops one end pixel. Pushed out half a pixel at each end, a level or upright
    // line covers exactly the pixels from one end to the other, whatever its width.
    if (ea.y() == eb.y()) {
        const qreal out = a.x() < b.x() ? 0.5 : -0.5;
        a.rx() -= out, b.rx() += out;
    } else if (ea.x() == eb.x()) {
        const qreal out = a.y() < b.y() ? 0.5 : -0.5;
        a.ry() -= out, b.ry() += out;
    }
    p.drawLine(a, b);
}

void Ground::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    m_form.paintGround(p, e->rect());
}

bool Form::paints(std::size_t index, std::span<const Control> table)
{
    // Only a run at the bottom of the stack: whatever lies above a painted line is above the
    // ground, as it would be above the line's own widget.
    for (std::size_t i = index; i < table.size(); ++i) {
        const Control& c = table[i];
        if (!c.isPainted || !(c.kind == Kind::Line || c.kind == Kind::Rect || c.kind == Kind::RoundRect))
            return false;
    }
    return true;
}

void Form::paintGround(QPainter& p, const QRect& dirty) const
{
    const QPoint origin = m_ground->geometry().topLeft();
    for (std::size_t i = m_entries.size(); i-- > 0;) {
        const Entry& e = m_entries[i];
        if (!e.painted)
            break;
        const QRect area = e.area.translated(-origin);
        if (!e.shown || !area.intersects(dirty))
            continue;
        // Each in its own place and clip, as its own widget would paint it.
        p.save();
        p.translate(area.topLeft());
        p.setClipRect(QRect(QPoint(0, 0), area.size()));
        if (e.control->kind == Kind::Line)
            drawLine(p, *e.control, m_ground);
        else
            drawShape(p, area.size(), *e.control, m_ground);
        p.restore();
    }
}

} // namespace form
