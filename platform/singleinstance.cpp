#include "singleinstance.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// A folder that only its owner can change: it belongs to `owner`, is a folder itself (lstat:
// a link is refused, whoever made it) and no group or other user can write to it.
bool isPrivate(const QByteArray& path, uid_t owner)
{
    struct stat st {};
    if (path.isEmpty() || ::lstat(path.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == owner && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The folder a private folder sits in must not let anyone else rename it away and put a
// folder of their own in its place: it belongs to the owner or to root, and others cannot
// write to it unless it is sticky (as /tmp and /run/user are).
bool holdsSafely(const QByteArray& parent, uid_t owner)
{
    struct stat st {};
    if (::stat(parent.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (st.st_uid != owner && st.st_uid != 0)
        return false;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (st.st_mode & S_ISVTX) != 0;
}

QByteArray parentOf(const QByteArray& path)
{
    return QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
}

// ":0" and ":0.0" name one display: a screen number after the display number is dropped.
QString displayName(QString display)
{
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    const qsizetype dot = display.indexOf(QLatin1Char('.'), colon + 1);
    const auto digits = [&display](qsizetype from, qsizetype to) {
        if (from >= to)
            return false;
        for (qsizetype i = from; i < to; ++i)
            if (!display[i].isDigit())
                return false;
        return true;
    };
    if (colon >= 0 && dot > colon && digits(colon + 1, dot) && digits(dot + 1, display.size()))
        display.truncate(dot);
    return display;
}

QString sessionFromEnvironment()
{
    const QString id = qEnvironmentVariable("XDG_SESSION_ID");
    if (!id.isEmpty())
        return QStringLiteral("session-") + id;
    const QString display = qEnvironmentVariable("DISPLAY");
    if (!display.isEmpty())
        return QStringLiteral("display-") + displayName(display);
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (!wayland.isEmpty())
        return QStringLiteral("wayland-") + wayland;
    return QStringLiteral("nodisplay");
}

QString hostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name);
}

} // namespace

LockPlace SingleInstance::placeFromEnvironment(const LockRoots& roots)
{
    const QString uid = QString::number(::getuid());
    LockPlace place;
    place.owner = ::getuid();
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime))
        place.folders.append({runtime, false});
    place.folders.append({roots.runUser + QLatin1Char('/') + uid, false});
    // A folder in the user's own cache comes before one in /tmp, where another user can
    // create (or remove) /tmp/miretona-<uid> first. A home folder may be shared between
    // machines, so the host is part of the lock's name.
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!QDir::isAbsolutePath(cache) && QDir::isAbsolutePath(qEnvironmentVariable("HOME")))
        cache = qEnvironmentVariable("HOME") + QStringLiteral("/.cache");
    if (QDir::isAbsolutePath(cache))
        place.folders.append({cache + QStringLiteral("/miretona"), true});
    place.folders.append({roots.tmp + QStringLiteral("/miretona-") + uid, true});
    place.session = hostName() + QLatin1Char('-') + sessionFromEnvironment();
    return place;
}

SingleInstance::SingleInstance(LockPlace place) : m_place(std::move(place)) {}

SingleInstance::~SingleInstance()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString SingleInstance::privateFolder(const LockPlace& place)
{
    for (const LockFolder& folder : place.folders) {
        const QByteArray path = QFile::encodeName(folder.path);
        const QByteArray parent = parentOf(path);
        if (folder.create) {
            ::mkdir(parent.constData(), 0700); // a fresh account may have no cache folder yet
            ::mkdir(path.constData(), 0700);
        }
        if (isPrivate(path, place.owner) && holdsSafely(parent, place.owner))
            return folder.path;
    }
    return {};
}

QString SingleInstance::lockName(const QString& session)
{
    // '_' is encoded too, so that writing '%' as '_' keeps two sessions' names apart.
    QByteArray name = session.toUtf8().toPercentEncoding({}, "_");
    name.replace('%', '_');
    // File names are at most 255 bytes; a long session name is named by its digest.
    if (name.size() > 160)
        name = QCryptographicHash::hash(session.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("miretona-") + QString::fromLatin1(name) + QStringLiteral(".lock");
}

bool SingleInstance::acquire()
{
    if (m_fd >= 0)
        return true;
    const QString folder = privateFolder(m_place);
    if (folder.isEmpty())
        return true;
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + lockName(m_place.session));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return true;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

} // namespace platform
