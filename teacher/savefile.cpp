#include "savefile.h"

#include "data/loaddata.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace teacher {
namespace {

// The causes a teacher meets, in Japanese; the system's own words for the rest.
QString systemError(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("書き込む権限がありません");
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return QStringLiteral("ディスクがいっぱいです");
    case EROFS:
        return QStringLiteral("読み取り専用の場所です");
    case EIO:
        return QStringLiteral("ディスクの読み書きに失敗しました");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

// Writes all of bytes to fd, through short writes.
bool writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

QString target(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
}

} // namespace

FileStamp stampOf(const QString& path)
{
    FileStamp s;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.size = st.st_size;
    s.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.inode = st.st_ino;
    // Opened as the data file is, so that a FIFO or a device put in its place cannot block.
    QFile f(path);
    if (data::openDataFile(f))
        s.digest = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    return s;
}

bool canReplace(const QString& path)
{
    const QString file = target(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        return false;
    return !QFileInfo::exists(file) || ::access(QFile::encodeName(file).constData(), W_OK) == 0;
}

QString replaceFile(const QString& path, const QByteArray& bytes)
{
    const QString file = target(path);
    const QFileInfo info(file);
    const QByteArray name = QFile::encodeName(file);
    const QByteArray folder = QFile::encodeName(info.absolutePath());

    struct stat old {};
    const bool existed = ::stat(name.constData(), &old) == 0;

    QByteArray temp = folder + "/." + QFile::encodeName(info.fileName()) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("一時ファイルを作れません（%1）。元のファイルはそのままです。")
            .arg(systemError(errno));
    auto fail = [&](const QString& what, int error) {
        ::close(fd);
        ::unlink(temp.constData());
        return QStringLiteral("%1（%2）。元のファイルはそのままです。").arg(what, systemError(error));
    };
    // The new file keeps the old one's permissions (and owner, where we may set it).
    if (existed) {
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            return fail(QStringLiteral("一時ファイルの権限を設定できません"), errno);
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Only an administrator may give a file away; a teacher's own file needs no change.
        }
    } else {
        ::fchmod(fd, 0644);
    }
    if (!writeAll(fd, bytes))
        return fail(QStringLiteral("書き込めません"), errno);
    if (::fsync(fd) != 0)
        return fail(QStringLiteral("ディスクに書き込めません"), errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        return QStringLiteral("書き込めません（%1）。元のファイルはそのままです。").arg(systemError(error));
    }

    // The backup is a second name for the old file, put in place in one step.
    if (existed) {
        const QByteArray backup = name + ".bak";
        QByteArray backupTemp = folder + "/." + QFile::encodeName(info.fileName()) + ".bak.XXXXXX";
        const int bfd = ::mkostemp(backupTemp.data(), O_CLOEXEC);
        bool kept = false;
        if (bfd >= 0) {
            ::close(bfd);
            ::unlink(backupTemp.constData());
            kept = ::link(name.constData(), backupTemp.constData()) == 0 &&
                   ::rename(backupTemp.constData(), backup.constData()) == 0;
            if (!kept)
                ::unlink(backupTemp.constData());
        }
        if (!kept) {
            const int error = errno;
            ::unlink(temp.constData());
            return QStringLiteral("バックアップ（%1）を作れません（%2）。元のファイルはそのままです。")
                .arg(QFile::decodeName(backup), systemError(error));
        }
    }
    if (::rename(temp.constData(), name.constData()) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        return QStringLiteral("ファイルを置き換えられません（%1）。元のファイルはそのままです。")
            .arg(systemError(error));
    }
    // The rename itself reaches the disk with the folder.
    const int dfd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

} // namespace teacher
