#include "fonts.h"

#include <QApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTranslator>

#include <cmath>

namespace form {

QFont pgothic(double points, bool bold)
{
    // Windows ask for the same few sizes again and again; a font made once resolves faster.
    static QHash<int, QFont> made;
    const int pixels = static_cast<int>(std::lround(points * 96.0 / 72.0));
    const int key = pixels * 2 + (bold ? 1 : 0);
    if (auto it = made.constFind(key); it != made.constEnd())
        return *it;
    QFont f;
    // IPAPGothic first: its metrics match the face the layouts were drawn for.
    f.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"),
                   QStringLiteral("VL PGothic"), QStringLiteral("Noto Sans CJK JP"),
                   QStringLiteral("IPAGothic")});
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixels);
    f.setBold(bold);
    made.insert(key, f);
    return f;
}

namespace {

// The style marks the focused button or check box only after the focus was last moved with
// the keyboard; a window that opens with the focus on スタート, or a handler that moves it on,
// would leave a keyboard user with no mark at all. The mark is drawn whenever a control has
// the focus.
class FocusMarkStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p,
                       const QWidget* w) const override
    {
        if (opt && (opt->state & State_HasFocus) && !(opt->state & State_KeyboardFocusChange)) {
            if (pe == PE_FrameFocusRect) {
                if (const auto* f = qstyleoption_cast<const QStyleOptionFocusRect*>(opt)) {
                    QStyleOptionFocusRect marked(*f);
                    marked.state |= State_KeyboardFocusChange;
                    return QProxyStyle::drawPrimitive(pe, &marked, p, w);
                }
            } else if (pe == PE_PanelButtonCommand) {
                if (const auto* b = qstyleoption_cast<const QStyleOptionButton*>(opt)) {
                    QStyleOptionButton marked(*b);
                    marked.state |= State_KeyboardFocusChange;
                    return QProxyStyle::drawPrimitive(pe, &marked, p, w);
                }
            }
        }
        QProxyStyle::drawPrimitive(pe, opt, p, w);
    }
};

} // namespace

void setUpApplication(QApplication& app)
{
    // One style on every desktop, so that the windows look as laid out wherever they run.
    QApplication::setStyle(new FocusMarkStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    QApplication::setFont(pgothic(9));
    static QTranslator qtbase;
    if (qtbase.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtbase);
}

} // namespace form
