#pragma once

// Another user on this machine, for tests of the peer checks of our sockets:
// a child process that turned into "nobody" (possible only as root).
// Header-only; the caller opens the folders and the socket to others first.

#include "TestSupport/TestSupport.h"

#include <QByteArray>
#include <QFile>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvane::test {

inline constexpr uid_t nobodyUid = 65534;

inline bool canActAsStranger()
{
    return ::geteuid() == 0;
}

// What came of a stranger's connection.
enum class StrangerOutcome {
    closedWithoutAWord, // the socket was closed (or reset) before any answer
    answered, // (of a listening stranger: it was sent something)
    couldNotConnect,
    failed, // the child could not become the stranger, or did not end
};

// The stranger connects to the Unix socket at path, sends message and waits
// for an answer or the end of the connection.
inline StrangerOutcome connectAsStranger(const QString &path, const QByteArray &message, int timeoutMs = 5000)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    std::memcpy(address.sun_path, p.constData(), qMin<qsizetype>(p.size(), sizeof address.sun_path - 1));
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setuid(nobodyUid) != 0)
            ::_exit(int(StrangerOutcome::failed));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
            ::_exit(int(StrangerOutcome::couldNotConnect));
        // The other side may have closed on us already: no SIGPIPE for that.
        [[maybe_unused]] auto sent = ::send(fd, message.constData(), message.size(), MSG_NOSIGNAL);
        char buffer[64];
        ::_exit(int(::read(fd, buffer, sizeof buffer) > 0 ? StrangerOutcome::answered
                                                          : StrangerOutcome::closedWithoutAWord));
    }
    int status = -1;
    if (child < 0 || !waitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, timeoutMs)) {
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        return StrangerOutcome::failed;
    }
    return WIFEXITED(status) ? StrangerOutcome(WEXITSTATUS(status)) : StrangerOutcome::failed;
}

// A stranger listening at path (open to everyone) for one connection, to
// see whether we talk to it.
class StrangerListener {
public:
    explicit StrangerListener(const QString &path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(path);
        std::memcpy(address.sun_path, p.constData(), qMin<qsizetype>(p.size(), sizeof address.sun_path - 1));
        if (::pipe(m_report) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            if (::setuid(nobodyUid) != 0)
                ::_exit(2);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            const bool listening = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
                && ::chmod(address.sun_path, 0777) == 0 && ::listen(fd, 4) == 0;
            char state = listening ? 'L' : 'E';
            [[maybe_unused]] auto n = ::write(m_report[1], &state, 1);
            if (!listening)
                ::_exit(3);
            const int peer = ::accept(fd, nullptr, nullptr);
            char buffer[16];
            state = ::read(peer, buffer, sizeof buffer) > 0 ? 'R' : 'N'; // N: closed without a word
            n = ::write(m_report[1], &state, 1);
            ::_exit(0);
        }
        char state = 0;
        m_listening = m_child > 0 && ::read(m_report[0], &state, 1) == 1 && state == 'L';
    }
    ~StrangerListener()
    {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
        ::close(m_report[0]);
        ::close(m_report[1]);
    }
    StrangerListener(const StrangerListener &) = delete;
    StrangerListener &operator=(const StrangerListener &) = delete;

    bool isListening() const { return m_listening; }
    // Once our side has closed its connection: whether anything was sent.
    StrangerOutcome outcome()
    {
        char state = 0;
        if (::read(m_report[0], &state, 1) != 1)
            return StrangerOutcome::failed;
        return state == 'R' ? StrangerOutcome::answered : StrangerOutcome::closedWithoutAWord;
    }

private:
    int m_report[2] = {-1, -1};
    pid_t m_child = -1;
    bool m_listening = false;
};

} // namespace orvane::test
