#include "singleinstance.h"

#include "lockfolder.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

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

// One name for the spellings of one display of this machine: ":0", ":0.0", "unix:0" and
// "unix/:0" all reach the server's local socket, so the screen number and the "unix" host
// are dropped. "localhost:0" is left apart: over TCP it may be another server (ssh forwards
// displays so), and a named host is another machine.
QString displayName(QString display)
{
    if (display.startsWith(QLatin1String("unix/:")))
        display.remove(0, 5);
    else if (display.startsWith(QLatin1String("unix:")))
        display.remove(0, 4);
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

// The process that holds the flock on the open file, from the kernel's table of locks; 0 when
// it cannot be told.
pid_t lockHolder(int fd)
{
    struct stat st {};
    QFile locks(QStringLiteral("/proc/locks"));
    if (::fstat(fd, &st) != 0 || !locks.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray file = QByteArray::number(major(st.st_dev), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(minor(st.st_dev), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(quint64(st.st_ino));
    // "1: FLOCK  ADVISORY  WRITE 4242 08:01:131090 0 EOF"
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() >= 6 && f.at(1) == "FLOCK" && f.at(5) == file)
            return pid_t(f.at(4).toInt());
    }
    return 0;
}

// The holder a lock file records: the program writes its process number into the file it
// has locked.
pid_t recordedHolder(int fd)
{
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    return n > 0 ? pid_t(std::atoi(text)) : 0;
}

enum class Held { Free, ByACopy, ByAnother };

// Whether the lock on the file is free, or held by a copy of the program (a holder that the
// file records) or by some other process of this account that has the file open and locked.
// A copy writes its number just after taking the lock, so a holder not yet recorded is given
// a moment. When the kernel cannot say who holds the lock, the holder counts as a copy.
Held heldBy(int fd)
{
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0)
        return Held::Free;
    const pid_t holder = lockHolder(fd);
    if (holder <= 0)
        return Held::ByACopy;
    for (int wait = 0; wait < 20; ++wait) {
        if (recordedHolder(fd) == holder)
            return Held::ByACopy;
        ::usleep(10 * 1000);
    }
    return Held::ByAnother;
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

QString privateFolder(const LockPlace& place)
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
    if (folder.isEmpty()) {
        m_unchecked = true;
        return true;
    }
    // A lock file that some other process of this account holds is not another copy: the next
    // name of a short row is taken instead. Every copy walks the same row and takes the first
    // free name, and refuses when a copy holds any of them, so one copy still runs.
    int mine = -1;
    bool refused = false;
    for (int k = 0; k < kLockNames && !refused; ++k) {
        QString name = lockName(m_place.session);
        if (k > 0)
            name.insert(name.size() - 5, QStringLiteral("-%1").arg(k));
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
        int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (fd < 0)
            continue;
        const Held held = heldBy(fd);
        if (held == Held::ByACopy) {
            refused = true;
        } else if (held == Held::Free && mine < 0) {
            mine = std::exchange(fd, -1);
            const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
            // Unrecorded, the lock still holds; it only cannot be told from another process's.
            const bool recorded = ::ftruncate(mine, 0) == 0 &&
                                  ::pwrite(mine, pid.constData(), size_t(pid.size()), 0) == pid.size();
            (void)recorded;
        }
        // A later free name is let go again; it was taken only to see that no copy holds it.
        if (fd >= 0)
            ::close(fd);
    }
    if (refused) {
        if (mine >= 0)
            ::close(mine);
        return false;
    }
    m_fd = mine;
    // Every name held by other processes: nowhere left to tell, so the copy runs, and says so.
    m_unchecked = mine < 0;
    return true;
}

} // namespace platform
