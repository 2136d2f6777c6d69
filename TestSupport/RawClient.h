#pragma once

// A client of one of our Unix sockets that sends raw bytes and tells how its
// connection ended: for tests of what a listener does with clients that keep
// quiet, trickle, or announce more than they may. Header-only.

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvane::test {

class RawClient {
public:
    explicit RawClient(const QString &path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(path);
        if (size_t(p.size()) >= sizeof address.sun_path)
            return;
        std::memcpy(address.sun_path, p.constData(), size_t(p.size()));
        // Blocking, so that connecting waits while the listener's backlog is
        // full; every send and read below is without waiting.
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RawClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    bool isConnected() const { return m_fd >= 0; }

    // Sends what the socket takes now, without waiting: the bytes taken, or
    // -1 once the peer has closed its end.
    qint64 send(QByteArrayView bytes)
    {
        const ssize_t n = ::send(m_fd, bytes.data(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0)
            return n;
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
    }

    // Bytes sent that the peer has not read yet (0 once it read them all).
    int unread() const
    {
        int n = 0;
        return ::ioctl(m_fd, SIOCOUTQ, &n) == 0 ? n : -1;
    }

    // The peer closed its end (or reset it); whatever it sent before is
    // skipped. Once true, true for good.
    bool peerClosed()
    {
        char buffer[4096];
        while (!m_closed) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0 || (n < 0 && errno == EINTR))
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return false;
            m_closed = true;
        }
        return true;
    }

private:
    int m_fd = -1;
    bool m_closed = false;
};

} // namespace orvane::test
