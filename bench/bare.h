#pragma once

// The baselines the study windows' openings are measured against: a bare dialog of the same
// inside size holding as many widgets at the same places, taken from one built window.
//   SameKinds     each widget of the stock class the window's control is made from (text
//                 box, button, check box, frame, label, or a plain widget for shapes and
//                 lines), default-built: no text, font, colour or setting of the window's own
//   PlainWidgets  every one a plain QWidget
// Both are built the way the form builder builds: each child made with the dialog as parent
// and placed, in the window's own order; what the window starts with hidden (covered or
// hidden by its handlers) starts hidden here too, so that both show and paint the same widgets.

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <sstream>
#include <string>
#include <vector>

namespace bench {

struct Part {
    const QMetaObject* kind;
    QRect geometry;
    bool hidden;
};

struct Blueprint {
    QSize size;
    std::vector<Part> parts;
};

// The stock classes a form's controls are made from, the more derived before the less.
inline const QMetaObject* const kStockKinds[] = {
    &QPlainTextEdit::staticMetaObject, &QLineEdit::staticMetaObject, &QPushButton::staticMetaObject,
    &QCheckBox::staticMetaObject,      &QGroupBox::staticMetaObject, &QLabel::staticMetaObject};

inline Blueprint blueprintOf(const QWidget& window)
{
    // Children are listed in creation order; a form builds the bottom of the stack first.
    Blueprint b{window.size(), {}};
    for (const QWidget* c : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QMetaObject* stock = &QWidget::staticMetaObject;
        for (const QMetaObject* m : kStockKinds)
            if (c->inherits(m->className())) {
                stock = m;
                break;
            }
        b.parts.push_back({stock, c->geometry(), c->isHidden()});
    }
    return b;
}

// As text, so that a process of its own can build the baseline without building the window:
// the inside size, then one line per widget: stock class, x, y, width, height, hidden.
inline std::string toText(const Blueprint& b)
{
    std::ostringstream out;
    out << b.size.width() << ' ' << b.size.height() << '\n';
    for (const Part& p : b.parts)
        out << p.kind->className() << ' ' << p.geometry.x() << ' ' << p.geometry.y() << ' '
            << p.geometry.width() << ' ' << p.geometry.height() << ' ' << int(p.hidden) << '\n';
    return out.str();
}

inline Blueprint fromText(const std::string& text)
{
    std::istringstream in(text);
    Blueprint b;
    int w = 0, h = 0;
    in >> w >> h;
    b.size = QSize(w, h);
    std::string kind;
    int x = 0, y = 0, hidden = 0;
    while (in >> kind >> x >> y >> w >> h >> hidden) {
        const QMetaObject* stock = &QWidget::staticMetaObject;
        for (const QMetaObject* m : kStockKinds)
            if (kind == m->className())
                stock = m;
        b.parts.push_back({stock, QRect(x, y, w, h), hidden != 0});
    }
    return b;
}

enum class Plainness { SameKinds, PlainWidgets };

inline QDialog* bareDialog(const Blueprint& b, Plainness plainness, QWidget* owner = nullptr)
{
    auto* d = new QDialog(owner);
    d->setFixedSize(b.size);
    for (const Part& p : b.parts) {
        QWidget* c = nullptr;
        if (plainness == Plainness::PlainWidgets || p.kind == &QWidget::staticMetaObject)
            c = new QWidget(d);
        else if (p.kind == &QPlainTextEdit::staticMetaObject)
            c = new QPlainTextEdit(d);
        else if (p.kind == &QLineEdit::staticMetaObject)
            c = new QLineEdit(d);
        else if (p.kind == &QPushButton::staticMetaObject)
            c = new QPushButton(d);
        else if (p.kind == &QCheckBox::staticMetaObject)
            c = new QCheckBox(d);
        else if (p.kind == &QGroupBox::staticMetaObject)
            c = new QGroupBox(d);
        else
            c = new QLabel(d);
        c->setGeometry(p.geometry);
        if (p.hidden)
            c->hide();
    }
    return d;
}

// Shows a window and returns once it has painted for the first time: an opening as the pupil
// sees it, with the work Qt leaves to a window's first showing (polishing, accessibility,
// laying out what is shown) counted for the window and the baseline alike.
inline void showAndPaint(QWidget* w)
{
    struct FirstPaint : QObject {
        bool painted = false;
        bool eventFilter(QObject*, QEvent* e) override
        {
            painted = painted || e->type() == QEvent::Paint;
            return false;
        }
    } watch;
    w->installEventFilter(&watch);
    w->show();
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    w->removeEventFilter(&watch);
}

} // namespace bench
