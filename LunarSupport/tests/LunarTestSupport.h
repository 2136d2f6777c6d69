/*
 * Lets tests run a real Lunar without the application: a local TCP server plays the other end, and
 * the clock, workspace, display changes and log are in memory. The fixture's makeLunar wires these
 * into a Lunar, and a test then steers it through the fixture's members. CommandRecorder collects
 * what a subscriber receives.
 */
#pragma once

#include "Async/tests/ManualClock.h"
#include "Loggable/tests/MemoryLogSink.h"
#include "LunarSupport/Lunar.h"
#include "Platform/Workspace/tests/InMemoryWorkspace.h"

#include "TestSupport/TestSupport.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace orvane::test {

// A stand-in for Lunar on an ephemeral loopback port: accepts every
// connection and records what each sends.
class FakeLunarPeer : public QObject {
public:
    enum class Mode {
        keepOpen,
        closeAtOnce, // accepts and hangs up
        lineThenClose, // sends greeting, then hangs up
    };

    FakeLunarPeer()
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so the loop
            // takes them all.
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                // The index stays valid for good, because sockets are never taken out of the list,
                // even once closed.
                const int index = int(m_sockets.size());
                m_sockets.push_back(s);
                m_received.emplace_back();
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s, index] { m_received[index] += s->readAll(); });
                if (mode == Mode::closeAtOnce) {
                    s->close();
                } else if (mode == Mode::lineThenClose) {
                    s->write(greeting + '\n');
                    // What is still unsent goes out before disconnectFromHost closes the
                    // connection, so the greeting is not lost.
                    s->flush();
                    s->disconnectFromHost();
                }
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    int connectionCount() const { return int(m_sockets.size()); }
    // Throws when there is no such connection, so tests check connectionCount() first.
    const QByteArray &received(int index) const { return m_received.at(index); }
    bool isConnected(int index) const { return m_sockets.at(index)->state() == QAbstractSocket::ConnectedState; }
    void sendLine(const QByteArray &line)
    {
        // Goes to the latest connection; at least one must have been accepted.
        m_sockets.back()->write(line + '\n');
        m_sockets.back()->flush();
    }
    // Closes the latest connection once what was sent has gone out.
    void hangUp() { m_sockets.back()->disconnectFromHost(); }

    // Read when a connection is accepted, so a change affects later connections only.
    Mode mode = Mode::keepOpen;
    QByteArray greeting = R"({"display":1,"volume":0.5})";

private:
    // Owns the accepted sockets as their parent; m_sockets only points to them.
    QTcpServer m_server;
    std::vector<QTcpSocket *> m_sockets;
    std::vector<QByteArray> m_received;
};

inline const QString testSerial = QStringLiteral("C02TEST0000");

class LunarFixture : public ::testing::Test {
protected:
    void SetUp() override { Logger::setSink(logs); }

    std::unique_ptr<Lunar> makeLunar(LunarEndpoint endpoint = {})
    {
        // An endpoint with a host is used as given, which lets a test name a closed port or a
        // socket table of its own.
        if (endpoint.host.isEmpty()) {
            endpoint.host = QStringLiteral("127.0.0.1");
            endpoint.port = peer.port();
        }
        return std::make_unique<Lunar>(displays.stream(), workspace, clock,
                                       LunarOptions{endpoint, [] { return testSerial; }});
    }

    // Counts entries whose whole message is equal; logContains looks for a part of one.
    int logged(const QString &message) const
    {
        int n = 0;
        for (const auto &e : logs->entries())
            n += e.message == message;
        return n;
    }
    bool logContains(const QString &text) const
    {
        for (const auto &e : logs->entries())
            if (e.message.contains(text))
                return true;
        return false;
    }

    TempConfigHome config;
    std::shared_ptr<MemoryLogSink> logs = std::make_shared<MemoryLogSink>();
    ManualClock clock;
    InMemoryWorkspace workspace;
    Channel<quint32> displays;
    FakeLunarPeer peer;
};

struct CommandRecorder {
    std::vector<LunarCommand> commands;
    // Declared after commands so that it is destroyed first. The callback holds this recorder's
    // address, so a recorder must stay where it was made while subscribed.
    Subscription subscription;
    explicit CommandRecorder(const Stream<LunarCommand> &s)
    {
        subscription = s.subscribe([this](const LunarCommand &c) { commands.push_back(c); });
    }
};

} // namespace orvane::test
