// What a later launch writes to the running app's socket, in pieces of any
// size (the first byte picks them), read by the running app's own listener.
// The app answers and reopens only for the one request, and never waits on
// a peer that has stopped writing.
#include "FuzzSupport.h"

#include "Platform/Files/FileDescriptor.h"
#include "Platform/PrivateFolder/PrivateFolder.h"
#include "Platform/SingleInstance/SingleInstance.h"

#include <QEvent>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>

using namespace orvane;

namespace {
int reopens = 0;
SingleInstance *instance = nullptr;

void pump()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Everything the app sent back until it closed the connection.
QByteArray readAnswer(int fd)
{
    QByteArray answer;
    for (int round = 0; round < 100000; ++round) {
        pump();
        char buffer[64];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0)
            answer.append(buffer, n);
        else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return answer;
    }
    fprintf(stderr, "the app kept the connection open after the peer stopped writing\n");
    abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::setUp(argc, argv);
    instance = new SingleInstance(fuzz::scratchFolder() + QStringLiteral("/instance"));
    if (instance->claim() != SingleInstance::Claim::primary || !instance->listen([] { ++reopens; })) {
        fprintf(stderr, "cannot listen: %s\n", qPrintable(instance->refusal()));
        abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t piece = size_t(data[0] % 16) + 1;
    const QByteArray request = fuzz::bytes(data + 1, size - 1);
    FileDescriptor fd(connectUnixSocket(instance->socketPath()));
    ORVANE_FUZZ_CHECK(fd.isOpen());
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) | O_NONBLOCK);
    const int before = reopens;
    for (qsizetype at = 0; at < request.size(); at += qsizetype(piece)) {
        const QByteArray part = request.mid(at, qsizetype(piece));
        if (::send(fd.get(), part.constData(), size_t(part.size()), MSG_NOSIGNAL) < 0)
            break; // the app has closed the connection
        pump();
    }
    ::shutdown(fd.get(), SHUT_WR);
    const QByteArray answer = readAnswer(fd.get());
    pump();
    const bool asked = request.startsWith("reopen\n");
    ORVANE_FUZZ_CHECK((answer == "ok\n") == asked);
    ORVANE_FUZZ_CHECK(reopens - before == (asked ? 1 : 0));
    return 0;
}
