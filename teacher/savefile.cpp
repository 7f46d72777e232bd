#include "savefile.h"

#include "data/loaddata.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace teacher {
namespace {

// The causes a teacher meets, in Japanese, for every error a save can run into on a local disk,
// a USB stick or a network share; the system's own words only for what none of them gives.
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
        return QStringLiteral(
            "読み取り専用の場所です（USB メモリーの書き込み禁止スイッチや、読み取り専用の共有など）");
    case EIO:
        return QStringLiteral("ディスクの読み書きに失敗しました");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("ファイルかフォルダーが見つかりません（USB メモリーが抜かれたなど）");
    case ENAMETOOLONG:
        return QStringLiteral("ファイルの名前が長すぎます");
    case EMLINK:
    case ENOTSUP:
    case ENOSYS:
    case EINVAL:
        return QStringLiteral("この場所（ファイルシステム）ではできない操作です");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("ほかのプログラムが使っています");
    case ENOTCONN:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ESTALE:
        return QStringLiteral("ネットワークの接続が切れました");
    case ENODEV:
    case ENXIO:
        return QStringLiteral("ディスクが外されました");
    default:
        return QStringLiteral("システムのエラー %1: %2")
            .arg(error)
            .arg(QString::fromLocal8Bit(std::strerror(error)));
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
    // Only what the program reads is digested: past the read bound, size, time and inode say
    // enough, and a 2 GB file costs no more than its first 14 MB.
    if (data::openDataFile(f)) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        QByteArray chunk(64 * 1024, Qt::Uninitialized);
        for (qint64 left = data::kMaxReadBytes + 1; left > 0;) {
            const qint64 n = f.read(chunk.data(), std::min<qint64>(chunk.size(), left));
            if (n <= 0)
                break;
            hash.addData(QByteArrayView(chunk.constData(), n));
            left -= n;
        }
        s.digest = hash.result();
    }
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

namespace {

// Temporary files are ".<name>.XXXXXX" and ".<name>.bak.XXXXXX" beside the file. Any this old
// was left by a save that never finished (the program was killed, the power went); a save
// running now made its own a moment ago.
constexpr qint64 kStaleSeconds = 10 * 60;

void removeStaleTemporaries(const QString& folder, const QString& fileName)
{
    QDir dir(folder);
    const QString prefix = QLatin1Char('.') + fileName + QLatin1Char('.');
    const QFileInfoList found =
        dir.entryInfoList({prefix + QStringLiteral("??????"), prefix + QStringLiteral("bak.??????")},
                          QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    const QDateTime before = QDateTime::currentDateTime().addSecs(-kStaleSeconds);
    for (const QFileInfo& f : found)
        if (f.lastModified() < before)
            QFile::remove(f.absoluteFilePath());
}

// Makes a temporary file beside `name` holding `bytes`, flushed to the disk; its name goes to
// `temp`. An empty result means made; otherwise nothing is left behind.
QString writeTemporary(const QByteArray& folder, const QByteArray& baseName, const QByteArray& bytes,
                       const struct stat* like, QByteArray& temp)
{
    temp = folder + "/." + baseName + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        temp.clear();
        return QStringLiteral("一時ファイルを作れません（%1）").arg(systemError(error));
    }
    auto fail = [&](const QString& what, int error) {
        ::close(fd);
        ::unlink(temp.constData());
        temp.clear();
        return QStringLiteral("%1（%2）").arg(what, systemError(error));
    };
    // The new file keeps the old one's permissions, and its owner where we may set that. FAT
    // and exFAT keep neither and may refuse to be asked; what they do keep is all there is.
    if (::fchmod(fd, like ? like->st_mode & 07777 : 0644) != 0) {
        // Nothing to do: a file system that cannot take the mode gives every file the same one.
    }
    if (like && ::fchown(fd, like->st_uid, like->st_gid) != 0) {
        // Only an administrator may give a file away; a teacher's own file needs no change.
    }
    if (!writeAll(fd, bytes))
        return fail(QStringLiteral("書き込めません"), errno);
    // Some network file systems cannot flush on request; what they have taken is theirs to keep.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP && errno != ENOSYS)
        return fail(QStringLiteral("ディスクに書き込めません"), errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        temp.clear();
        return QStringLiteral("書き込めません（%1）").arg(systemError(error));
    }
    return {};
}

constexpr int kDatedBackups = 5;

QString keepDated(const QByteArray& folder, const QByteArray& baseName, QFile& oldFile,
                  const struct stat* like)
{
    const QByteArray stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toLatin1();
    const QByteArray dated = folder + '/' + baseName + '.' + stamp + ".bak";
    QByteArray temp;
    oldFile.seek(0);
    if (QString error = writeTemporary(folder, baseName + ".bak", oldFile.readAll(), like, temp);
        !error.isEmpty())
        return error;
    if (::rename(temp.constData(), dated.constData()) != 0) {
        const int why = errno;
        ::unlink(temp.constData());
        return QStringLiteral("名前を付けられません（%1）").arg(systemError(why));
    }
    const QString name = QFile::decodeName(baseName);
    QDir dir(QFile::decodeName(folder));
    const QStringList all = dir.entryList(
        {name +
         QStringLiteral(".[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]-[0-9][0-9][0-9][0-9][0-9][0-9].bak")},
        QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::Reversed);
    for (qsizetype i = kDatedBackups; i < all.size(); ++i)
        dir.remove(all.at(i));
    return {};
}

} // namespace

QString whyNotReplaceable(const QString& path)
{
    const QString file = target(path);
    const QString folderName = QFileInfo(file).absolutePath();
    const QByteArray folder = QFile::encodeName(folderName);
    int error = 0;
    bool folderRefused = false;
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        error = errno, folderRefused = true;
    else if (QFileInfo::exists(file) && ::access(QFile::encodeName(file).constData(), W_OK) != 0)
        error = errno;
    if (error == 0)
        return {};
    if (error == EROFS)
        return QStringLiteral("このファイルのある場所（%1）は読み取り専用です（USB メモリーの書き込み禁止"
                              "スイッチ、読み取り専用でつないだ共有フォルダーなど）。")
            .arg(folderName);
    if (error != EACCES && error != EPERM)
        return QStringLiteral("このファイル（%1）は書き換えられません（%2）。").arg(file, systemError(error));
    // A folder that its group may write: the administrator lets a teacher in by the group.
    struct stat st {};
    if (folderRefused && ::stat(folder.constData(), &st) == 0 && (st.st_mode & S_IWGRP) && st.st_gid != 0) {
        if (const group* g = ::getgrgid(st.st_gid)) {
            const passwd* me = ::getpwuid(::geteuid());
            const QString group = QString::fromLocal8Bit(g->gr_name);
            return QStringLiteral("このファイル（%1）を書き換えられるのは、グループ「%2」の人だけです。"
                                  "管理者に「sudo adduser %3 %2」でグループに入れてもらい、ログインし直して"
                                  "ください。")
                .arg(file, group, me ? QString::fromLocal8Bit(me->pw_name) : QStringLiteral("ユーザー名"));
        }
    }
    return QStringLiteral("このファイル（%1）を書き換える権限がありません。管理者として開いてください"
                          "（端末で「sudo miretona-data」）。")
        .arg(file);
}

QString replaceFile(const QString& path, const QByteArray& bytes)
{
    const QString file = target(path);
    const QFileInfo info(file);
    const QByteArray name = QFile::encodeName(file);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray baseName = QFile::encodeName(info.fileName());
    const QString untouched = QStringLiteral("。元のファイルはそのままです。");

    removeStaleTemporaries(info.absolutePath(), info.fileName());

    struct stat old {};
    const bool existed = ::stat(name.constData(), &old) == 0;

    QByteArray temp;
    if (QString error = writeTemporary(folder, baseName, bytes, existed ? &old : nullptr, temp);
        !error.isEmpty())
        return error + untouched;

    // The backup is a copy of the old file, put in place in one step: a second name for it (a
    // hard link) would be cheaper, but FAT, exFAT and many network shares have none.
    if (existed) {
        const QByteArray backup = name + ".bak";
        QFile oldFile(file);
        QString error;
        QByteArray backupTemp;
        if (!oldFile.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("元のファイルを読めません（%1）")
                        .arg(systemError(oldFile.error() == QFileDevice::PermissionsError ? EACCES : EIO));
        } else {
            const QByteArray before = oldFile.readAll();
            if (oldFile.error() != QFileDevice::NoError)
                error = QStringLiteral("元のファイルを読めません（%1）").arg(systemError(EIO));
            else
                error = writeTemporary(folder, baseName + ".bak", before, &old, backupTemp);
        }
        if (error.isEmpty() && ::rename(backupTemp.constData(), backup.constData()) != 0) {
            const int why = errno;
            ::unlink(backupTemp.constData());
            error = QStringLiteral("名前を付けられません（%1）").arg(systemError(why));
        }
        // Older generations too, dated: "<name>.20261219-071500.bak", the newest kDatedBackups.
        if (error.isEmpty())
            error = keepDated(folder, baseName, oldFile, &old);
        if (!error.isEmpty()) {
            ::unlink(temp.constData());
            return QStringLiteral("バックアップ（%1）を作れません: %2")
                       .arg(QFile::decodeName(backup), error) +
                   untouched;
        }
    }
    if (::rename(temp.constData(), name.constData()) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        return QStringLiteral("ファイルを置き換えられません（%1）").arg(systemError(error)) + untouched;
    }
    // The rename itself reaches the disk with the folder, where the file system can flush a
    // folder at all (FAT through FUSE and some network shares cannot; the file is in place).
    const int dfd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

} // namespace teacher
