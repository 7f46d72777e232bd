/*
 * Decodes the built-in XPM at the first call, as QPixmap needs the application object.
 */
#include "icon.h"

#include <QIcon>
#include <QPixmap>

#include "miretona.xpm"

namespace form {

const QPixmap& programPixmap()
{
    static const QPixmap pixmap(miretona_xpm);
    return pixmap;
}

QIcon programIcon() { return QIcon(programPixmap()); }

} // namespace form
