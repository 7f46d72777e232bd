/*
 * Switches only LC_CTYPE to UTF-8, and only when the current codeset is something else.
 */
#include "textlocale.h"

#include <QByteArray>

#include <clocale>
#include <langinfo.h>
#include <strings.h>

namespace platform {

void useUtf8CharacterType()
{
    const char* codeset = nl_langinfo(CODESET);
    if (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0)
        return;
    // Copied, because a later setlocale call may overwrite the returned string.
    QByteArray wanted = std::setlocale(LC_CTYPE, nullptr);
    if (const qsizetype cut = wanted.indexOf('.'); cut != -1)
        wanted.truncate(cut);
    // A modifier can stand without a codeset: de_DE@euro becomes de_DE.
    if (const qsizetype cut = wanted.indexOf('@'); cut != -1)
        wanted.truncate(cut);
    if (wanted == "C" || wanted == "POSIX" || wanted.isEmpty() ||
        !std::setlocale(LC_CTYPE, (wanted + ".UTF-8").constData()))
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

} // namespace platform
