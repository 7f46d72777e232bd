/*
 * Decodes the compiled-in XPM once, on first use, because a QPixmap needs the application object.
 */
#include "icon.h"

#include <QIcon>
#include <QPixmap>

#include "assets/miretona.xpm"

namespace platform {

const QPixmap& programPixmap()
{
    static const QPixmap pixmap(miretona_xpm);
    return pixmap;
}

QIcon programIcon() { return QIcon(programPixmap()); }

} // namespace platform
