// Lunar's side of the socket: after the app's request, any bytes in pieces
// of any size (the first byte picks them), then the close. The app's
// connection cuts them into lines, each decoded as Lunar's reply; every
// complete line arrives, in order, before the close is reported.
#include "FuzzSupport.h"

#include "Async/Clock.h"
#include "LunarSupport/LunarCommand.h"
#include "LunarSupport/LunarConnection.h"
#include "LunarSupport/LunarLevelSource.h"

#include <QTcpServer>
#include <QTcpSocket>

using namespace orvane;

namespace {
QTcpServer *server = nullptr;

void pump()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The complete lines of bytes as Lunar's protocol reads them.
QList<QByteArray> expectedLines(const QByteArray &bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast(); // after the last newline: no line yet
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::setUp(argc, argv);
    server = new QTcpServer;
    if (!server->listen(QHostAddress::LocalHost, 0)) {
        fprintf(stderr, "cannot listen: %s\n", qPrintable(server->errorString()));
        abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype piece = qsizetype(data[0]) * 8 + 1;
    const QByteArray reply = fuzz::bytes(data + 1, size - 1);

    QList<QByteArray> lines;
    bool ended = false;
    LunarConnection connection(
        {QStringLiteral("127.0.0.1"), server->serverPort()}, [] { return QByteArrayLiteral("request\x01"); },
        Clock::main());
    QObject::connect(&connection, &LunarConnection::lineReceived, [&lines](const QByteArray &line) {
        lines << line;
        if (const auto decoded = WholeLunarCommand::decode(line))
            (void)LunarLevelSource::report(decoded.value->command());
    });
    QObject::connect(&connection, &LunarConnection::failed, [&ended] { ended = true; });
    connection.open();

    QTcpSocket *peer = nullptr;
    for (int round = 0; !peer && round < 100000; ++round) {
        pump();
        peer = server->nextPendingConnection();
    }
    ORVANE_FUZZ_CHECK(peer);
    for (qsizetype at = 0; at < reply.size(); at += piece) {
        peer->write(reply.mid(at, piece));
        peer->flush();
        pump();
    }
    peer->disconnectFromHost();
    for (int round = 0; !ended && round < 100000; ++round)
        pump();
    ORVANE_FUZZ_CHECK(ended);
    ORVANE_FUZZ_CHECK(lines == expectedLines(reply));
    delete peer;
    return 0;
}
