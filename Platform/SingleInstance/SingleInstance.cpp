/*
 * Keeps one process per folder in charge through a lock, and passes one-line requests to it over a
 * Unix socket. claim() has to win the lock before listen() will open the socket. On the serving
 * side a connection passes from onConnection() through makeRoom() and hold() to readRequest(), and
 * m_held lists those still waiting. The asking side, sendRequest(), uses blocking calls and needs
 * no event loop.
 */
#include "Platform/SingleInstance/SingleInstance.h"

#include "Platform/Files/FileDescriptor.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvane {

namespace {
// The newline is part of each message: it tells the reader that the line is whole, and the
// comparisons include it.
constexpr QByteArrayView reopenRequest = "reopen\n";
constexpr QByteArrayView quitRequest = "quit\n";
constexpr QByteArrayView requestAnswer = "ok\n";
// Nothing longer is ever sent; more is not a request of ours.
constexpr qint64 maxRequestSize = 64;

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Waits for fd to become ready for events, at most until the deadline.
bool waitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    pollfd p{fd, events, 0};
    for (;;) {
        // poll() takes a negative timeout as endless, hence the floor of zero. The time left is
        // worked out anew each round, so a wait interrupted by a signal doesn't start over.
        const int r = ::poll(&p, 1, int(qMax<qint64>(0, deadline.remainingTime())));
        if (r > 0)
            return true;
        if (r == 0 || errno != EINTR)
            return false;
    }
}
} // namespace

SingleInstance::SingleInstance(QString folder, Clock &clock, QObject *parent)
    : QObject(parent), m_folder(std::move(folder)), m_clock(clock), m_lock(lockPath())
{}

SingleInstance::~SingleInstance()
{
    // Only a process that listened has a server, so a secondary leaves the primary's socket alone.
    // The lock is a member and outlives this body, so the socket is removed before another launch
    // can claim the place.
    if (m_server) {
        m_server->close();
        QFile::remove(socketPath());
    }
}

QString SingleInstance::defaultFolder()
{
    const QString folder = runtimeFolder();
    if (runtimeFolderIsFallback())
        logger().notice(QStringLiteral("XDG_RUNTIME_DIR is not set; the running app is found through %1").arg(folder));
    return folder;
}

SingleInstance::Claim SingleInstance::refuse(const QString &why)
{
    m_refusal = why;
    logger().error(why);
    return Claim::refused;
}

SingleInstance::Claim SingleInstance::claim()
{
    if (m_lock.isHeld())
        return Claim::primary;
    QString why;
    // The folder is checked before the lock is tried, because a lock proves nothing in a folder
    // that others can change.
    if (!ensurePrivateFolder(m_folder, &why))
        return refuse(QStringLiteral("%1 is not a private folder of this user: %2").arg(m_folder, why));
    switch (m_lock.take()) {
    case FolderLock::Result::taken: return Claim::primary;
    // A busy lock is the normal case of a second launch, so it is neither logged nor kept as a
    // refusal.
    case FolderLock::Result::busy: return Claim::secondary;
    case FolderLock::Result::refused: break;
    }
    return refuse(m_lock.why());
}

// We hold the lock in our own folder, so whatever is at the socket path was
// left by a run that ended without cleaning up.
bool SingleInstance::clearSocketPath()
{
    QString why;
    if (clearStaleSocketPath(socketPath(), &why))
        return true;
    refuse(why);
    return false;
}

bool SingleInstance::listen(std::function<void()> onReopen, std::function<void()> onQuit)
{
    // Without the lock, the socket at the path may belong to a running app, so nothing there is
    // touched.
    if (!m_lock.isHeld())
        return false;
    if (!clearSocketPath())
        return false;
    m_onReopen = std::move(onReopen);
    m_onQuit = std::move(onQuit);
    m_server = new QLocalServer(this);
    // The option only takes effect if it is set before listen().
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    if (!m_server->listen(socketPath())) {
        refuse(QStringLiteral("Cannot listen at %1: %2").arg(socketPath(), m_server->errorString()));
        delete m_server;
        // Back to null, so the destructor doesn't remove a path this process never served.
        m_server = nullptr;
        return false;
    }
    return true;
}

void SingleInstance::onConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Checked before makeRoom(), so a connection from another user can't push out one that is
        // waiting.
        if (!peerIsSameUser(int(socket->socketDescriptor()))) {
            logger().error(QStringLiteral("Refused a connection from another user"));
            drop(socket);
            continue;
        }
        makeRoom();
        hold(socket);
    }
}

void SingleInstance::hold(QLocalSocket *socket)
{
    // The socket may be deleted before either callback runs; the guard then reads as null.
    QPointer<QLocalSocket> guard(socket);
    connect(socket, &QLocalSocket::readyRead, this, [this, guard] {
        if (guard)
            readRequest(guard);
    });
    auto late = [this, guard] {
        if (!guard)
            return;
        logger().notice(
            QStringLiteral("A connection sent no request within %1 s; closing it").arg(toSeconds(requestTimeout)));
        drop(guard);
    };
    m_held.push_back(Held{guard, m_clock.schedule(requestTimeout, socket, late)});
}

// A connection that is answered or closed leaves at once, so only silent
// ones (or ones still sending their line) count.
void SingleInstance::makeRoom()
{
    // Closed connections are cleared out first, so they don't cost a live one its place. With 16
    // still live, a 17th closes the one at the front.
    std::erase_if(m_held, [](const Held &h) { return !h.socket || h.socket->state() != QLocalSocket::ConnectedState; });
    while (qsizetype(m_held.size()) >= maxConnections) {
        logger().notice(QStringLiteral("%1 connections wait for a request, the most held at once: closing the oldest")
                            .arg(m_held.size()));
        // Copied out because pop_front() destroys the entry that holds it.
        const QPointer<QLocalSocket> oldest = m_held.front().socket;
        m_held.pop_front();
        if (oldest)
            drop(oldest);
    }
}

void SingleInstance::readRequest(QLocalSocket *socket)
{
    // Part of a line, such as "reop", is left in the buffer until more arrives. Over 64 bytes
    // without a newline can't become a request.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > maxRequestSize)
            drop(socket);
        return;
    }
    // A line longer than the limit comes back cut, without its newline, and so matches neither
    // request.
    const QByteArray line = socket->readLine(maxRequestSize + 1);
    const bool quit = line == quitRequest;
    if (line != reopenRequest && !quit) {
        drop(socket);
        return;
    }
    std::erase_if(m_held, [socket](const Held &h) { return h.socket == socket; });
    // The answer goes out before the handler runs, since a quit may end the process and the asker
    // is waiting against its deadline. flush() writes now instead of on a later pass of the event
    // loop.
    socket->write(requestAnswer.data(), requestAnswer.size());
    socket->flush();
    socket->disconnectFromServer();
    if (quit) {
        logger().notice(QStringLiteral("Another launch asked to quit"));
        if (m_onQuit)
            m_onQuit();
        return;
    }
    logger().notice(QStringLiteral("Another launch asked to reopen"));
    if (m_onReopen)
        m_onReopen();
}

void SingleInstance::drop(QLocalSocket *socket)
{
    std::erase_if(m_held, [socket](const Held &h) { return h.socket == socket; });
    // abort() closes at once, without waiting for unsent data. The disconnected signal may also
    // ask for deletion, and Qt allows deleteLater() to be called twice.
    socket->abort();
    socket->deleteLater();
}

bool SingleInstance::sendReopen(int timeoutMs) const
{
    return sendRequest(reopenRequest, timeoutMs);
}

bool SingleInstance::sendQuit(int timeoutMs) const
{
    return sendRequest(quitRequest, timeoutMs);
}

bool SingleInstance::sendRequest(QByteArrayView request, int timeoutMs) const
{
    // One deadline covers both the connection attempts and the wait for the answer.
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        FileDescriptor fd(connectUnixSocket(socketPath()));
        if (fd.get() < 0) {
            // Waiting can't shorten a path, so this fails at once instead of retrying.
            if (errno == ENAMETOOLONG) {
                logger().error(
                    QStringLiteral("Cannot reach the running app: %1 is too long for a socket").arg(socketPath()));
                return false;
            }
            // The running app may not listen yet.
            if ((errno == ENOENT || errno == ECONNREFUSED || errno == EINTR) && !deadline.hasExpired()) {
                ::usleep(50'000);
                continue;
            }
            // Reached by errors that retrying won't cure, and by the others once the time is up.
            logger().error(QStringLiteral("Cannot reach the running app: %1").arg(errorText(errno)));
            return false;
        }
        // Checked before sending, so a listener of another user receives nothing.
        if (!peerIsSameUser(fd.get())) {
            logger().error(QStringLiteral("The socket at %1 belongs to another user; not talking to it").arg(socketPath()));
            return false;
        }
        // With MSG_NOSIGNAL, a peer that has closed gives an error here instead of a SIGPIPE that
        // would end the process.
        if (::send(fd.get(), request.data(), request.size(), MSG_NOSIGNAL) != request.size()) {
            logger().error(QStringLiteral("Cannot send the running app the request %1: %2")
                               .arg(QString::fromLatin1(request.trimmed()), errorText(errno)));
            return false;
        }
        QByteArray answer;
        char buffer[16];
        // The three bytes may arrive in pieces. Reading stops when they are there, when the peer
        // closes, on an error or at the deadline.
        while (answer.size() < requestAnswer.size() && waitFor(fd.get(), POLLIN, deadline)) {
            const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
            if (n <= 0)
                break;
            answer.append(buffer, n);
        }
        // An empty, partial or longer answer counts as none.
        return answer == requestAnswer;
    }
}

} // namespace orvane
