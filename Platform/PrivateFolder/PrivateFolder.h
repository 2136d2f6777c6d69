#pragma once

#include "Platform/Files/FileDescriptor.h"

#include <QString>

#include <optional>
#include <sys/types.h>
#include <unistd.h>

namespace orvane {

// The per-user folder where the app and its helper meet: sockets and locks.
// $XDG_RUNTIME_DIR/Orvane; a session without a runtime folder gets a folder
// of the user's own in the cache home instead (never in the shared temporary
// folder, where another user could make it first).
QString runtimeFolder();
// True when runtimeFolder() had to fall back to the cache home.
bool runtimeFolderIsFallback();

// Makes the folder (and its missing parents, 0700) if needed; true only when
// it is a real folder (no link) owned by this user and closed to everyone
// else. Otherwise why says what is wrong.
bool ensurePrivateFolder(const QString &path, QString *why = nullptr);

// The user the other end of a connected Unix socket runs as.
std::optional<uid_t> peerUid(int socketFd);
bool peerIsSameUser(int socketFd);

// A stream socket connected to the Unix socket at path, close-on-exec, or -1
// with errno set (ENAMETOOLONG for a path the address can't hold).
int connectUnixSocket(const QString &path);

// An exclusive lock on a file of a private folder, held while the process
// lives (or until released): who holds it owns what sits beside it.
class FolderLock {
public:
    enum class Result {
        taken, // this process holds the lock now
        busy, // another process holds it
        refused, // the lock file is not a plain file of ours; why() says so
    };

    explicit FolderLock(QString path) : m_path(std::move(path)) {}
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    Result take();
    bool isHeld() const { return m_fd >= 0; }
    const QString &why() const { return m_why; }
    const QString &path() const { return m_path; }

private:
    Result refuse(QString why);

    QString m_path;
    QString m_why;
    int m_fd = -1;
};

// Whatever a run that ended left at a socket path of a folder whose lock we
// hold: a socket, or anything else, is removed (a folder without following
// the links inside it). False, with why, when it is not ours or won't go.
bool clearStaleSocketPath(const QString &path, QString *why);

} // namespace orvane
