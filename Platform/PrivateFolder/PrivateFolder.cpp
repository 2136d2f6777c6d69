/*
 * Settles where the user's own folder lives, makes and checks such a folder, and handles the lock
 * file and Unix sockets kept in it. The steps build on each other: ensurePrivateFolder shows that
 * no other user can reach into the folder, FolderLock::take then settles which process owns its
 * contents, and clearStaleSocketPath removes leftovers. That last function does not look at the
 * lock itself, so its caller must already hold it. Failures come back as a sentence for the user
 * or as errno, not as exceptions.
 */
#include "Platform/PrivateFolder/PrivateFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvane {

namespace {
QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString usableRuntimeDir()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A relative value counts as unset, because it would name a different folder for each working
    // directory.
    return !runtime.isEmpty() && QDir::isAbsolutePath(runtime) ? runtime : QString();
}
} // namespace

QString runtimeFolder()
{
    const QString runtime = usableRuntimeDir();
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/Orvane");
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    return cache + QStringLiteral("/Orvane/runtime");
}

bool runtimeFolderIsFallback()
{
    return usableRuntimeDir().isEmpty();
}

bool ensurePrivateFolder(const QString &path, QString *why)
{
    const auto fail = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (!QDir::isAbsolutePath(path))
        return fail(QStringLiteral("it is not an absolute path"));
    // Missing parents are made as private as the folder itself.
    const QStringList parts = QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString prefix;
    for (const QString &part : parts) {
        // Grows the path one part at a time, so /run/user/1000/Orvane tries /run, then /run/user
        // and so on. EEXIST is the normal answer for parents that are already there.
        prefix += QLatin1Char('/') + part;
        if (::mkdir(QFile::encodeName(prefix).constData(), 0700) != 0 && errno != EEXIST)
            return fail(QStringLiteral("it cannot be made (%1: %2)").arg(prefix, errorText(errno)));
    }
    struct stat st {};
    // lstat looks at the entry itself; stat would follow a link and the symbolic link test below
    // could never be true.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return fail(errorText(errno));
    if (S_ISLNK(st.st_mode))
        return fail(QStringLiteral("it is a symbolic link"));
    if (!S_ISDIR(st.st_mode))
        return fail(QStringLiteral("it is not a folder"));
    if (st.st_uid != ::geteuid())
        return fail(QStringLiteral("it belongs to user %1, not to user %2").arg(st.st_uid).arg(::geteuid()));
    // Any group or other bit refuses the folder: 0755 & 077 is 055, which gives "its mode is 0755,
    // not 0700". The mode of an existing folder is reported, not changed.
    if ((st.st_mode & 077) != 0)
        return fail(QStringLiteral("its mode is %1, not 0700").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')));
    return true;
}

std::optional<uid_t> peerUid(int socketFd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

bool peerIsSameUser(int socketFd)
{
    // An empty optional never equals a uid, so a peer whose credentials can't be read counts as
    // another user.
    return peerUid(socketFd) == ::geteuid();
}

int connectUnixSocket(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its closing zero byte, which the zeroed address supplies. With
    // Linux's 108-byte sun_path, 107 bytes fit and 108 are refused.
    if (encoded.size() >= qsizetype(sizeof address.sun_path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, encoded.constData(), encoded.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        // close may overwrite errno, and callers are to see why connect failed.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}

FolderLock::Result FolderLock::refuse(QString why)
{
    m_why = std::move(why);
    return Result::refused;
}

FolderLock::Result FolderLock::take()
{
    // A second open would get its own file description, and flock would then report our own lock
    // as busy.
    if (m_fd >= 0)
        return Result::taken;
    // Not blocking: a FIFO put there must not hold us up.
    const int fd
        = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return refuse(errno == ELOOP ? QStringLiteral("%1 is a symbolic link").arg(m_path)
                                     : QStringLiteral("%1 cannot be opened: %2").arg(m_path, errorText(errno)));
    struct stat st {};
    const auto closeAndRefuse = [this, fd](const QString &why) {
        ::close(fd);
        return refuse(why);
    };
    // The checks use the open descriptor rather than the path, so they hold for the very file that
    // gets locked, even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return closeAndRefuse(QStringLiteral("%1 is not a regular file").arg(m_path));
    if (st.st_uid != ::geteuid())
        return closeAndRefuse(QStringLiteral("%1 belongs to user %2").arg(m_path).arg(st.st_uid));
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Keeping the descriptor open is what keeps the lock. The file stays on disk afterwards,
        // so its mere existence says nothing about a holder.
        m_fd = fd;
        return Result::taken;
    }
    if (errno == EWOULDBLOCK) {
        ::close(fd);
        return Result::busy;
    }
    return closeAndRefuse(QStringLiteral("%1 cannot be locked: %2").arg(m_path, errorText(errno)));
}

bool clearStaleSocketPath(const QString &path, QString *why)
{
    // Unlike in ensurePrivateFolder, why must not be null here, since each failure writes through
    // it.
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(encoded.constData(), &st) != 0) {
        if (errno == ENOENT)
            return true;
        *why = QStringLiteral("%1: %2").arg(path, errorText(errno));
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        *why = QStringLiteral("%1 belongs to user %2").arg(path).arg(st.st_uid);
        return false;
    }
    // unlink removes a symbolic link itself and leaves its target alone; a folder needs the
    // recursive removal.
    const bool removed = S_ISDIR(st.st_mode) ? QDir(path).removeRecursively() : ::unlink(encoded.constData()) == 0;
    if (!removed)
        *why = QStringLiteral("%1 is in the way and cannot be removed").arg(path);
    return removed;
}

} // namespace orvane
