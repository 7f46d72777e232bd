#include "widgets.h"

#include "fonts.h"
#include "look.h"
#include "twips.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QStyle>
#include <QStyleOption>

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

namespace {

// The font a label's QLabel would have on host: the stated one, the rest from the host.
QFont labelFont(const Control& c, const QWidget* host)
{
    return c.points > 0 ? form::pgothic(c.points, c.isBold).resolve(host->font()) : host->font();
}

Qt::Alignment labelFlags(const Control& c) { return horizontal(c.alignment) | Qt::AlignTop; }

} // namespace

QRect labelArea(const Control& c, const QWidget* host)
{
    const QRect area(px(c.x), px(c.y), px(c.w), px(c.h));
    if (c.w != 0 && c.h != 0)
        return area;
    // As QLabel's size hint: the text's bounding box, measured without centring, which only
    // rounds.
    const int flags = labelFlags(c) & ~(Qt::AlignHCenter | Qt::AlignVCenter);
    const QSize text = QFontMetrics(labelFont(c, host))
                           .boundingRect(0, 0, 2000, 2000, flags, QString::fromUtf8(c.text))
                           .size();
    return QRect(area.x(), area.y(), c.w == 0 ? text.width() : area.width(),
                 c.h == 0 ? text.height() : area.height());
}

void drawLabel(QPainter& p, QSize size, const Control& c, const QString& text, const QWidget* ground)
{
    p.setFont(labelFont(c, ground->parentWidget()));
    QStyleOption option;
    option.initFrom(ground);
    QPalette pal = option.palette;
    if (c.foreRgb != kNone)
        pal.setColor(QPalette::WindowText, rgb(c.foreRgb, ground));
    ground->style()->drawItemText(&p, QRect(QPoint(0, 0), size), labelFlags(c) | Qt::TextForceLeftToRight,
                                  pal, ground->isEnabled(), text, QPalette::WindowText);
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
        const bool drawn = c.kind == Kind::Label || c.kind == Kind::Line || c.kind == Kind::Rect ||
                           c.kind == Kind::RoundRect;
        // A label with a colour of its own behind it keeps its widget.
        const bool plain = c.kind != Kind::Label || c.backRgb == kNone;
        if (!c.isPainted || !drawn || !plain)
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
        else if (e.control->kind == Kind::Label)
            drawLabel(p, area.size(), *e.control, givenText(e), m_ground);
        else
            drawShape(p, area.size(), *e.control, m_ground);
        p.restore();
    }
}

} // namespace form
