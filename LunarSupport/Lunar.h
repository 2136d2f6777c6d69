#pragma once

#include "Async/Clock.h"
#include "Async/Stream.h"
#include "Loggable/Loggable.h"
#include "LunarSupport/LunarCommand.h"
#include "LunarSupport/LunarConnection.h"
#include "LunarSupport/LunarProtocol.h"
#include "OrvaneCore/Bundle.h"
#include "Platform/Workspace/Workspace.h"

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>

namespace orvane {

// Flags of a display reconfiguration, as the display-change stream reports
// them; a display coming, going, being enabled or disabled restarts the
// connection to Lunar.
namespace DisplayChangeFlags {
inline constexpr quint32 add = 0x10;
inline constexpr quint32 remove = 0x20;
inline constexpr quint32 enabled = 0x100;
inline constexpr quint32 disabled = 0x200;
inline constexpr quint32 restartsLunar = add | remove | enabled | disabled;
} // namespace DisplayChangeFlags

// What the watcher reacts to.
struct LunarChange {
    enum class Type {
        displayChange,
        runningApplicationChange
    };
    Type type;
    quint32 flags = 0;
    bool isRunning = false;

    static LunarChange displayChange(quint32 flags) { return {Type::displayChange, flags, false}; }
    static LunarChange runningApplicationChange(bool running) { return {Type::runningApplicationChange, 0, running}; }
};

struct LunarOptions {
    LunarEndpoint endpoint{QString::fromLatin1(LunarProtocol::host), LunarProtocol::port};
    std::function<QString()> serialNumber = &SerialNumber::value;
};

// The app's side of Lunar's report channel: one connection to Lunar on this
// machine, whose reply lines become commands for every subscriber. While
// anyone subscribes, Lunar's own OSD is hidden and a watcher keeps the
// connection up across Lunar starting and quitting and display changes.
// Main thread only.
class Lunar : public QObject, public Loggable<Lunar> {
    Q_OBJECT
public:
    // displayChanges: the flags of every display reconfiguration.
    explicit Lunar(Stream<quint32> displayChanges, Workspace &workspace = Workspace::shared(),
                   Clock &clock = Clock::main(), LunarOptions options = {}, QObject *parent = nullptr);
    ~Lunar() override;

    // Created on first use; lives until the app quits.
    static Lunar &shared();
    // The display changes the shared instance follows; to be set before its
    // first use (until then it follows none).
    static void setSharedDisplayChanges(Stream<quint32> flags);

    // A stream of its own for every subscriber; it never ends from this side
    // and carries commands only while a connection is up. Commands that come
    // within one turn of the event loop arrive at the next, only the latest
    // of each display and kind.
    Stream<LunarCommand> commands();

    // Replaces the connection with a new one.
    void connect();
    QString requestKey() const;
    bool isLunarRunning() const;

    void listenersChanged();
    void startWatching();

    Published<bool> lunarIsRunning;
    int retries() const { return m_retries; }
    int subscriberCount() const { return m_registeredConnections.subscriberCount(); }
    bool isWatching() const { return m_watching; }
    // A connection is being made or is reading.
    bool hasConnection() const { return !m_rootTask.isNull(); }

private:
    void runConnection();
    void onLine(LunarConnection *connection, const QByteArray &line);
    void onFailure(LunarConnection *connection, LunarConnection::Failure failure, const QString &description);
    void closeSocket(LunarConnection *connection);
    void retire(LunarConnection *connection);
    void cancelRootTask();

    void stopWatching();
    // Logs the end of the watcher once, however it ends.
    void watcherEnded();
    void handleChange(const LunarChange &change);
    void handleNextChange();
    void waitThen(std::function<void()> then);

    Stream<quint32> m_displayChanges;
    Workspace &m_workspace;
    Clock &m_clock;
    LunarOptions m_options;

    QPointer<LunarConnection> m_rootTask;
    ScopedTask m_retryPause;
    int m_retries = 3;

    bool m_watching = false;
    bool m_watcherRunning = false;
    Subscription m_configurationWatcherTask;
    std::deque<LunarChange> m_pendingChanges;
    ScopedTask m_changeWait;
    std::function<void()> m_afterWait;

    Channel<LunarCommand> m_registeredConnections;
};

} // namespace orvane
