#include "Platform/SingleInstance/SingleInstance.h"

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

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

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
    return QDir::tempPath() + QStringLiteral("/orvane-%1").arg(::geteuid());
}

bool SingleInstance::ensurePrivateFolder(const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st{};
    if (::lstat(p.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool SingleInstance::peerIsSameUser(int socketFd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return false;
    return credentials.uid == ::geteuid();
}

SingleInstance::Claim SingleInstance::claim()
{
    if (m_lockFd >= 0)
        return Claim::primary;
    if (!ensurePrivateFolder(m_folder)) {
        logger().error(QStringLiteral("No private folder at %1; running without the single-instance check").arg(m_folder));
        return Claim::unavailable;
    }
    const int fd = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        logger().error(QStringLiteral("Cannot open %1: %2").arg(lockPath(), QString::fromLocal8Bit(std::strerror(errno))));
        return Claim::unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_lockFd = fd;
        return Claim::primary;
    }
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
        return Claim::secondary;
    logger().error(QStringLiteral("Cannot lock %1: %2").arg(lockPath(), QString::fromLocal8Bit(std::strerror(error))));
    return Claim::unavailable;
}

bool SingleInstance::listen(std::function<void()> onReopen)
{
    if (m_lockFd < 0)
        return false;
    m_onReopen = std::move(onReopen);
    // We hold the lock, so whatever is at the path was left by a run that
    // ended without cleaning up.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    if (!m_server->listen(socketPath())) {
        logger().error(QStringLiteral("Cannot listen at %1: %2").arg(socketPath(), m_server->errorString()));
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
    if (!fillAddress(address, socketPath()))
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (fd.get() < 0)
            return false;
        if (::connect(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            // The running app may not listen yet.
            if ((errno == ENOENT || errno == ECONNREFUSED || errno == EINTR) && !deadline.hasExpired()) {
                ::usleep(50'000);
                continue;
            }
            logger().error(QStringLiteral("Cannot reach the running app: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
            return false;
        }
        if (!peerIsSameUser(fd.get())) {
            logger().error(QStringLiteral("The socket at %1 belongs to another user; not talking to it").arg(socketPath()));
            return false;
        }
        if (::send(fd.get(), reopenRequest.data(), reopenRequest.size(), MSG_NOSIGNAL) != reopenRequest.size())
            return false;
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
