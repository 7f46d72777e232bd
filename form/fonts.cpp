#include "fonts.h"

#include <QApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QStyleFactory>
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

void setUpApplication(QApplication& app)
{
    // One style on every desktop, so that the windows look as laid out wherever they run.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(pgothic(9));
    static QTranslator qtbase;
    if (qtbase.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtbase);
}

} // namespace form
