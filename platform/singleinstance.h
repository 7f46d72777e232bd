#pragma once

#include <QString>

namespace platform {

// One running copy per user. The first copy holds an advisory lock (flock) on a file in the
// user's private runtime folder; the kernel drops the lock when the process dies for any
// reason, kill -9 included, so a stale file never blocks a later start, and taking the lock
// is atomic, so of copies started at the same instant exactly one wins.
class SingleInstance {
public:
    // folder: where the lock file lives; empty means the user's runtime folder.
    explicit SingleInstance(QString folder = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when no other copy holds the lock; this copy then holds it until it ends.
    [[nodiscard]] bool acquire();

    // The private runtime folder of this user: $XDG_RUNTIME_DIR, else /run/user/<uid>, else a
    // folder /tmp/miretona-<uid> of our own. Each is used only when it belongs to this user and
    // no one else can write to it, so another user can neither block nor steal the lock.
    [[nodiscard]] static QString runtimeFolder();

private:
    QString m_folder;
    int m_fd = -1;
};

} // namespace platform
