#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

QString scratch()
{
    static const QString root = [] {
        QString base = qEnvironmentVariable("MIRETONA_TEST_TMP");
        if (base.isEmpty())
            base = QDir::tempPath() + QStringLiteral("/miretona-test-") + QString::number(::getpid());
        QDir().mkpath(base);
        // Only ours, whatever the umask: the single-copy lock uses a runtime folder in here only
        // when no one else can swap it, and would otherwise fall back to the real user's.
        ::chmod(QFile::encodeName(base).constData(), 0700);
        return QDir(base).absolutePath();
    }();
    return root;
}

QString fixture(const QString& name) { return QStringLiteral(MIRETONA_TEST_DATA "/") + name; }

QString outDir() { return QStringLiteral(MIRETONA_OUT_DIR); }

namespace {
void privateXdgFolders()
{
    const QString root = scratch();
    for (const char* var : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
        const QString dir = root + QLatin1Char('/') + QString::fromLatin1(var).toLower();
        QDir().mkpath(dir);
        ::chmod(QFile::encodeName(dir).constData(), 0700);
        qputenv(var, QFile::encodeName(dir));
    }
}
// Runs before main(), so before QApplication reads any of these variables.
const struct PrivateXdg {
    PrivateXdg() { privateXdgFolders(); }
} privateXdg;
} // namespace

} // namespace testsupport
