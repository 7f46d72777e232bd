#pragma once

#include <QList>
#include <QString>

#include <sys/types.h>

namespace platform {

// A folder the lock may live in. A folder marked `create` is made (0700) when missing, and
// so is the folder it sits in.
struct LockFolder {
    QString path;
    bool create = false;
};
// Where the lock is looked for and what it is named after. Tests put their own in.
struct LockPlace {
    QList<LockFolder> folders; // tried in order; only a private one is used
    QString session;           // names the lock file
    uid_t owner = 0;           // whom the folder must belong to
};
// The roots of the folders this user's lock may live in; tests move them into a scratch
// folder, so that no test touches the real user's runtime folder.
struct LockRoots {
    QString runUser = QStringLiteral("/run/user");
    QString tmp = QStringLiteral("/tmp");
};

// One running copy per user and login session. The first copy holds an advisory lock (flock)
// on a file named after its session in a private folder of the user; the kernel drops the lock
// when the process dies for any reason, kill -9 included, so a stale file never blocks a later
// start, and taking the lock is atomic, so of copies started at the same instant exactly one
// wins. Copies in other sessions (another terminal, another display) take other files.
class SingleInstance {
public:
    // This process's place: $XDG_RUNTIME_DIR, else /run/user/<uid>, else a folder of our own
    // in the user's cache folder, else /tmp/miretona-<uid>; the session is $XDG_SESSION_ID,
    // else the display the program was started on.
    [[nodiscard]] static LockPlace placeFromEnvironment(const LockRoots& roots = {});

    explicit SingleInstance(LockPlace place = placeFromEnvironment());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when no other copy holds the lock; this copy then holds it until it ends. With
    // nowhere private to lock in, the copy runs: better than to refuse every start.
    [[nodiscard]] bool acquire();
    // After acquire: true when there was nowhere private to lock in (another account made the
    // fallback folder, say), so that the copy runs without knowing whether another one does.
    [[nodiscard]] bool unchecked() const { return m_unchecked; }

    // The lock file's name for a session: only safe characters, of bounded length.
    [[nodiscard]] static QString lockName(const QString& session);

private:
    static constexpr int kLockNames = 4;

    LockPlace m_place;
    int m_fd = -1;
    bool m_unchecked = false;
};

} // namespace platform
