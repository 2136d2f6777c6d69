#pragma once

// What the helper's tests share: a small client of the helper's socket, and
// the helper as a process of its own on a private bus and runtime folder.

#include "MediaBridge/HelperService.h"
#include "MediaBridge/NowPlayingItem.h"
#include "Platform/ServiceConnection/ServiceConnection.h"
#include "Platform/ServiceConnection/ServiceListener.h"

#include "TestSupport/TestSupport.h"

#include <QLocalSocket>
#include <QProcess>
#include <QtEndian>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace orvane::test {

// Connects as the app does, subscribes with an empty message and keeps what
// the helper sends, decoded as the app decodes it (an unchanged cover once).
class HelperClient {
public:
    explicit HelperClient(const QString &socketPath)
    {
        auto attempt = ServiceConnection::connectTo(socketPath, HelperService::maxMessageSize);
        m_connection = std::move(attempt.connection);
        if (!m_connection)
            return;
        QObject::connect(m_connection.get(), &ServiceConnection::messageReceived, [this](const QByteArray &m) {
            const auto decoded = decodeNowPlayingItem(m, &m_artwork);
            EXPECT_TRUE(decoded) << m.left(200).toStdString() << ": " << decoded.error.toStdString();
            if (decoded)
                items.push_back(*decoded.value);
        });
        QObject::connect(m_connection.get(), &ServiceConnection::invalidated, [this] { closed = true; });
        m_connection->send(QByteArray());
    }

    bool isConnected() const { return m_connection && m_connection->isValid(); }
    ServiceConnection &connection() { return *m_connection; }
    void disconnect() { m_connection.reset(); }

    // Waits for an item that satisfies pred among those from index `from` on.
    const NowPlayingItem *waitForItem(const std::function<bool(const NowPlayingItem &)> &pred, size_t from = 0,
                                      int timeoutMs = 10000)
    {
        const NowPlayingItem *found = nullptr;
        waitUntil(
            [&] {
                for (size_t i = from; i < items.size() && !found; ++i)
                    if (items[i] && pred(*items[i]))
                        found = &*items[i];
                return found != nullptr;
            },
            timeoutMs);
        return found;
    }
    const std::optional<NowPlayingItem> &last() const { return items.back(); }

    std::vector<std::optional<NowPlayingItem>> items;
    bool closed = false;

private:
    std::unique_ptr<ServiceConnection> m_connection;
    ArtworkMemo m_artwork;
};

// OrvaneHelper on a bus, serving in a runtime folder of the test's own.
class HelperProcess {
public:
    explicit HelperProcess(const QString &busAddress)
    {
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QStringLiteral(ORVANE_HELPER), {});
        m_running = m_process.waitForStarted(5000)
            && waitUntil([&] { return ServiceConnection::connectTo(socketPath(), 64).connection != nullptr; }, 10000);
    }
    ~HelperProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }

    bool isRunning() const { return m_running && m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }
    QString folder() const { return m_runtime.path() + QStringLiteral("/Orvane"); }
    QString runtimeDir() const { return m_runtime.path(); }
    QString socketPath() const { return ServiceListener::socketPath(folder(), HelperService::socketName); }

private:
    QTemporaryDir m_runtime;
    QProcess m_process;
    bool m_running = false;
};

} // namespace orvane::test
