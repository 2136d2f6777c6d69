#include "Platform/SingleInstance/SingleInstance.h"

#include "Platform/Files/FileDescriptor.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvane {

namespace {
constexpr QByteArrayView reopenRequest = "reopen\n";
constexpr QByteArrayView reopenAnswer = "ok\n";
// Nothing longer is ever sent; more is not a request of ours.
constexpr qint64 maxRequestSize = 64;

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool fillAddress(sockaddr_un &address, const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (p.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, p.constData(), p.size());
    return true;
}

// Waits for fd to become ready for events, at most until the deadline.
bool waitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    pollfd p{fd, events, 0};
    for (;;) {
        const int r = ::poll(&p, 1, int(qMax<qint64>(0, deadline.remainingTime())));
        if (r > 0)
            return true;
        if (r == 0 || errno != EINTR)
            return false;
    }
}
} // namespace

SingleInstance::SingleInstance(QString folder, QObject *parent) : QObject(parent), m_folder(std::move(folder)) {}

SingleInstance::~SingleInstance()
{
    if (m_server) {
        m_server->close();
        QFile::remove(socketPath());
    }
    if (m_lockFd >= 0)
        ::close(m_lockFd); // releases the lock
}

QString SingleInstance::defaultFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return runtime + QStringLiteral("/Orvane");
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    const QString folder = cache + QStringLiteral("/Orvane/runtime");
    logger().notice(QStringLiteral("XDG_RUNTIME_DIR is not set; the running app is found through %1").arg(folder));
    return folder;
}

bool SingleInstance::ensurePrivateFolder(const QString &path, QString *why)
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
        prefix += QLatin1Char('/') + part;
        if (::mkdir(QFile::encodeName(prefix).constData(), 0700) != 0 && errno != EEXIST)
            return fail(QStringLiteral("it cannot be made (%1: %2)").arg(prefix, errorText(errno)));
    }
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return fail(errorText(errno));
    if (S_ISLNK(st.st_mode))
        return fail(QStringLiteral("it is a symbolic link"));
    if (!S_ISDIR(st.st_mode))
        return fail(QStringLiteral("it is not a folder"));
    if (st.st_uid != ::geteuid())
        return fail(QStringLiteral("it belongs to user %1, not to user %2").arg(st.st_uid).arg(::geteuid()));
    if ((st.st_mode & 077) != 0)
        return fail(QStringLiteral("its mode is %1, not 0700").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')));
    return true;
}

bool SingleInstance::peerIsSameUser(int socketFd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return false;
    return credentials.uid == ::geteuid();
}

SingleInstance::Claim SingleInstance::refuse(const QString &why)
{
    m_refusal = why;
    logger().error(why);
    return Claim::refused;
}

SingleInstance::Claim SingleInstance::claim()
{
    if (m_lockFd >= 0)
        return Claim::primary;
    QString why;
    if (!ensurePrivateFolder(m_folder, &why))
        return refuse(QStringLiteral("%1 is not a private folder of this user: %2").arg(m_folder, why));
    // Not blocking: a FIFO put there must not hold the launch.
    const int fd = ::open(QFile::encodeName(lockPath()).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return refuse(errno == ELOOP ? QStringLiteral("%1 is a symbolic link").arg(lockPath())
                                     : QStringLiteral("%1 cannot be opened: %2").arg(lockPath(), errorText(errno)));
    FileDescriptor lock(fd);
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return refuse(QStringLiteral("%1 is not a regular file").arg(lockPath()));
    if (st.st_uid != ::geteuid())
        return refuse(QStringLiteral("%1 belongs to user %2").arg(lockPath()).arg(st.st_uid));
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_lockFd = lock.release();
        return Claim::primary;
    }
    if (errno == EWOULDBLOCK)
        return Claim::secondary;
    return refuse(QStringLiteral("%1 cannot be locked: %2").arg(lockPath(), errorText(errno)));
}

// We hold the lock in our own folder, so whatever is at the socket path was
// left by a run that ended without cleaning up: a socket, or anything else.
bool SingleInstance::clearSocketPath()
{
    const QByteArray path = QFile::encodeName(socketPath());
    struct stat st{};
    if (::lstat(path.constData(), &st) != 0) {
        if (errno == ENOENT)
            return true;
        refuse(QStringLiteral("%1: %2").arg(socketPath(), errorText(errno)));
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        refuse(QStringLiteral("%1 belongs to user %2").arg(socketPath()).arg(st.st_uid));
        return false;
    }
    // A folder is emptied without following the links inside it.
    const bool removed = S_ISDIR(st.st_mode) ? QDir(socketPath()).removeRecursively() : ::unlink(path.constData()) == 0;
    if (!removed)
        refuse(QStringLiteral("%1 is in the way and cannot be removed").arg(socketPath()));
    return removed;
}

bool SingleInstance::listen(std::function<void()> onReopen)
{
    if (m_lockFd < 0)
        return false;
    if (!clearSocketPath())
        return false;
    m_onReopen = std::move(onReopen);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    if (!m_server->listen(socketPath())) {
        refuse(QStringLiteral("Cannot listen at %1: %2").arg(socketPath(), m_server->errorString()));
        delete m_server;
        m_server = nullptr;
        return false;
    }
    return true;
}

void SingleInstance::onConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(int(socket->socketDescriptor()))) {
            logger().error(QStringLiteral("Refused a connection from another user"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        QPointer<QLocalSocket> guard(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, guard] {
            if (!guard)
                return;
            if (!guard->canReadLine()) {
                if (guard->bytesAvailable() > maxRequestSize)
                    guard->abort();
                return;
            }
            const QByteArray line = guard->readLine(maxRequestSize + 1);
            if (line != reopenRequest) {
                guard->abort();
                return;
            }
            guard->write(reopenAnswer.data(), reopenAnswer.size());
            guard->flush();
            guard->disconnectFromServer();
            logger().notice(QStringLiteral("Another launch asked to reopen"));
            if (m_onReopen)
                m_onReopen();
        });
    }
}

bool SingleInstance::sendReopen(int timeoutMs) const
{
    sockaddr_un address;
    if (!fillAddress(address, socketPath())) {
        logger().error(QStringLiteral("Cannot reach the running app: %1 is too long for a socket").arg(socketPath()));
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (fd.get() < 0) {
            logger().error(QStringLiteral("Cannot make a socket to reach the running app: %1").arg(errorText(errno)));
            return false;
        }
        if (::connect(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            // The running app may not listen yet.
            if ((errno == ENOENT || errno == ECONNREFUSED || errno == EINTR) && !deadline.hasExpired()) {
                ::usleep(50'000);
                continue;
            }
            logger().error(QStringLiteral("Cannot reach the running app: %1").arg(errorText(errno)));
            return false;
        }
        if (!peerIsSameUser(fd.get())) {
            logger().error(QStringLiteral("The socket at %1 belongs to another user; not talking to it").arg(socketPath()));
            return false;
        }
        if (::send(fd.get(), reopenRequest.data(), reopenRequest.size(), MSG_NOSIGNAL) != reopenRequest.size()) {
            logger().error(QStringLiteral("Cannot send the running app the request to reopen: %1").arg(errorText(errno)));
            return false;
        }
        QByteArray answer;
        char buffer[16];
        while (answer.size() < reopenAnswer.size() && waitFor(fd.get(), POLLIN, deadline)) {
            const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
            if (n <= 0)
                break;
            answer.append(buffer, n);
        }
        return answer == reopenAnswer;
    }
}

} // namespace orvane
