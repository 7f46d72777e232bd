/*
 * Wraps the inside in a frameless scroll area, which takes ownership of it and itself belongs to
 * the window.
 */
#include "scroller.h"

#include <QScrollArea>
#include <QScrollBar>

namespace form {

QScrollArea* scrollInside(QWidget* window, QWidget* inside, const QString& name)
{
    auto* scroller = new QScrollArea(window);
    scroller->setObjectName(QStringLiteral("insideScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setFocusPolicy(Qt::NoFocus);
    inside->setObjectName(QStringLiteral("inside"));
    scroller->setWidget(inside);
    scroller->viewport()->setAutoFillBackground(false);
    // setWidget turns this filling on, so it is cleared only afterwards; left on, it would cover
    // what the window paints.
    inside->setAutoFillBackground(false);
    scroller->setAccessibleName(name);
    scroller->horizontalScrollBar()->setAccessibleName(QStringLiteral("横スクロールバー"));
    scroller->verticalScrollBar()->setAccessibleName(QStringLiteral("縦スクロールバー"));
    return scroller;
}

} // namespace form
