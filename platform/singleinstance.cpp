#include "singleinstance.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

bool isPrivateFolder(const QByteArray& path)
{
    struct stat st {};
    if (path.isEmpty() || ::lstat(path.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

SingleInstance::SingleInstance(QString folder) : m_folder(std::move(folder)) {}

SingleInstance::~SingleInstance()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString SingleInstance::runtimeFolder()
{
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (isPrivateFolder(xdg))
        return QFile::decodeName(xdg);
    const QByteArray run = "/run/user/" + QByteArray::number(::getuid());
    if (isPrivateFolder(run))
        return QFile::decodeName(run);
    const QByteArray tmp = "/tmp/miretona-" + QByteArray::number(::getuid());
    ::mkdir(tmp.constData(), 0700);
    if (isPrivateFolder(tmp))
        return QFile::decodeName(tmp);
    return {};
}

bool SingleInstance::acquire()
{
    if (m_fd >= 0)
        return true;
    const QString folder = m_folder.isEmpty() ? runtimeFolder() : m_folder;
    if (folder.isEmpty())
        return true; // nowhere private to lock in: better to run than to refuse every start
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/miretona.lock"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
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
