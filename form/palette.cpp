#include "palette.h"

#include <QWidget>

#include <unordered_map>

namespace form {

QColor rgb(int value, const QWidget* w)
{
    if (value == kWindowColour)
        return w->palette().color(QPalette::Base);
    return QColor::fromRgb(static_cast<QRgb>(value));
}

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

} // namespace form
