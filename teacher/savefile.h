#pragma once

#include <QByteArray>
#include <QString>

namespace teacher {

// What a file on disk was when it was read, to notice a change made by someone else since.
struct FileStamp {
    bool exists = false;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    quint64 inode = 0;
    QByteArray digest; // of the contents

    [[nodiscard]] bool operator==(const FileStamp&) const = default;
};
[[nodiscard]] FileStamp stampOf(const QString& path);

// Whether the file at path can be replaced by this user: the file's folder must take a new
// file and a rename, and an existing file must be writable.
[[nodiscard]] bool canReplace(const QString& path);
// Why the file at path cannot be replaced, in Japanese, and what to do about it; empty when it
// can. The group named is the one that owns the file's folder, when only its members may write.
[[nodiscard]] QString whyNotReplaceable(const QString& path);

// Replaces the file at path (through any symbolic link, so an installed link keeps pointing at
// its file) by `bytes` without ever leaving it half written: the new contents go to a temporary
// file in the same folder, are flushed to disk, the old contents are kept as "<name>.bak", and
// the temporary file is renamed over the old one. On any failure the old file is left exactly
// as it was and the reason is returned; an empty string means saved.
[[nodiscard]] QString replaceFile(const QString& path, const QByteArray& bytes);

} // namespace teacher
