#include "fonts.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QStyleFactory>
#include <QTranslator>

#include <cmath>

namespace platform {

QFont pgothic(double points, bool bold)
{
    QFont f;
    // IPAPGothic first: its metrics match the face the layouts were drawn for.
    f.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"), QStringLiteral("VL PGothic"),
                   QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAGothic")});
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(static_cast<int>(std::lround(points * 96.0 / 72.0)));
    f.setBold(bold);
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

} // namespace platform
