/*
 * Connects to Lunar for its subscribers and turns the lines it sends into commands for them. The
 * first subscriber starts a watcher that merges Lunar's running state with display changes and
 * queues them; one that calls for a connection leads to connect() after a second's wait, and Lunar
 * quitting leads to cancelRootTask(). A LunarConnection reports back through onLine() and
 * onFailure(), and retries come from a budget that a decoded line refills. When the last
 * subscriber goes, the watcher stops and Lunar's OSD is shown again.
 */
#include "LunarSupport/Lunar.h"

#include "Loggable/LogText.h"
#include "LunarSupport/LunarSupport.h"
#include "OrvaneCore/AppStatus.h"

#include <cmath>

namespace orvane {

namespace {

constexpr int retryBudget = 3;

Stream<quint32> &sharedDisplayChanges()
{
    static Stream<quint32> changes;
    return changes;
}

// Consecutive reconnections wait 1, 2, then 4 seconds.
Duration retryPause(int attempt)
{
    return seconds(std::ldexp(1.0, attempt - 1));
}

} // namespace

Lunar::Lunar(Stream<quint32> displayChanges, Workspace &workspace, Clock &clock, LunarOptions options, QObject *parent)
    : QObject(parent),
      m_displayChanges(std::move(displayChanges)),
      m_workspace(workspace),
      m_clock(clock),
      m_options(std::move(options))
{
    // Only a running watcher updates this later, so until someone subscribes it keeps what is
    // found here.
    lunarIsRunning.set(isLunarRunning());
    m_registeredConnections.setOnSubscribe([this](const QUuid &) { listenersChanged(); });
    m_registeredConnections.setOnTermination([this](const QUuid &) { listenersChanged(); });
}

Lunar::~Lunar() = default;

Lunar &Lunar::shared()
{
    static Lunar *lunar = new Lunar(sharedDisplayChanges());
    return *lunar;
}

void Lunar::setSharedDisplayChanges(Stream<quint32> flags)
{
    sharedDisplayChanges() = std::move(flags);
}

Stream<LunarCommand> Lunar::commands()
{
    // A burst reaches a subscriber as the latest command of each display and
    // kind.
    return m_registeredConnections.stream().coalesceLatest(
        [](const LunarCommand &c) { return std::make_pair(c.display, c.kind ? int(c.kind->index()) : -1); });
}

bool Lunar::isLunarRunning() const
{
    return m_workspace.isRunning(LunarSupport::bundleIdentifier());
}

QString Lunar::requestKey() const
{
    return LunarProtocol::accessKey(m_options.serialNumber ? m_options.serialNumber() : QString());
}

// ---- The connection ----

void Lunar::connect()
{
    cancelRootTask();
    runConnection();
}

void Lunar::runConnection()
{
    logger().notice(QStringLiteral("Starting connection..."));
    // The key is made when the request goes out and kept nowhere.
    auto *connection = new LunarConnection(
        m_options.endpoint, [this] { return LunarProtocol::request(requestKey()); }, m_clock, this);
    m_rootTask = connection;
    QObject::connect(connection, &LunarConnection::lineReceived, this,
                     [this, connection](const QByteArray &line) { onLine(connection, line); });
    QObject::connect(
        connection, &LunarConnection::failed, this,
        [this, connection](LunarConnection::Failure f, const QString &why) { onFailure(connection, f, why); });
    // The handlers and m_rootTask must be in place by now: for a host that is not an IPv4 address,
    // open() emits failed before it returns.
    connection->open();
}

void Lunar::onLine(LunarConnection *connection, const QByteArray &line)
{
    logger().notice(QStringLiteral("Received data from Lunar: %1").arg(LogText::escaped(line)));
    const auto decoded = WholeLunarCommand::decode(line);
    if (!decoded) {
        // A line that cannot be decoded ends the connection without a retry. close() also marks it
        // done, so lines still in its buffer are not handed on.
        closeSocket(connection);
        retire(connection);
        logger().error(QStringLiteral("Received Unknown Error: %1").arg(decoded.error));
        return;
    }
    // Only a peer that really speaks the protocol earns back the retries; one
    // that accepts and hangs up at once runs out of them.
    m_retries = retryBudget;
    m_registeredConnections.send(decoded.value->command());
}

void Lunar::onFailure(LunarConnection *connection, LunarConnection::Failure failure, const QString &description)
{
    closeSocket(connection);
    retire(connection);
    if (failure == LunarConnection::Failure::other) {
        logger().error(QStringLiteral("Received Unknown Error: %1").arg(description));
        return;
    }
    // Only a hang-up by the peer is tried again. From a full budget of 3, the first one leaves 2
    // and waits retryPause(3 - 2), 1 second; the next two wait 2 and 4 seconds, and a fourth
    // without a decoded line in between finds 0 and schedules nothing.
    if (failure == LunarConnection::Failure::disconnected && m_retries >= 1) {
        --m_retries;
        m_retryPause = m_clock.schedule(retryPause(retryBudget - m_retries), this, [this] { connect(); });
    }
    logger().error(QStringLiteral("Reveived SocketError: %1").arg(description));
}

void Lunar::closeSocket(LunarConnection *connection)
{
    connection->close();
}

// May run inside a signal that the connection itself is emitting, so the object is deleted later
// from the event loop. Its handlers are cut first, so nothing it emits until then reaches this
// object.
void Lunar::retire(LunarConnection *connection)
{
    connection->disconnect(this);
    connection->deleteLater();
    if (m_rootTask == connection)
        m_rootTask = nullptr;
}

void Lunar::cancelRootTask()
{
    // Comes before the early return because there is no connection during a retry pause, yet the
    // planned connect() must still be dropped.
    m_retryPause.cancel();
    if (!m_rootTask)
        return;
    LunarConnection *connection = m_rootTask;
    closeSocket(connection);
    retire(connection);
    logger().error(QStringLiteral("Received Unknown Error: %1").arg(QStringLiteral("The connection was cancelled")));
}

// ---- Subscribers and the watcher ----

void Lunar::listenersChanged()
{
    if (subscriberCount() > 0) {
        if (m_watching)
            return;
        startWatching();
        logger().notice(QStringLiteral("Hiding lunar OSD"));
        LunarSupport::setLunarOSDHidden(true);
        return;
    }
    stopWatching();
    logger().notice(QStringLiteral("Re-enabling lunar OSD"));
    LunarSupport::setLunarOSDHidden(false);
}

void Lunar::startWatching()
{
    stopWatching();
    m_watching = true;
    lunarIsRunning.set(isLunarRunning());

    // A Lunar that already runs is reported at once; otherwise nothing comes
    // until it starts.
    Workspace *ws = &m_workspace;
    const auto appChanges = Stream<RunningApplicationsChange>::currentThenChanges(
        [ws] {
            return RunningApplicationsChange{std::nullopt, ws->runningApplications()};
        },
        ws->runningApplicationChanges());
    const auto running = AppStatus::reports(appChanges, LunarSupport::bundleIdentifier()).map([](const bool &r) {
        return LunarChange::runningApplicationChange(r);
    });
    const auto displays = m_displayChanges.map([](const quint32 &f) { return LunarChange::displayChange(f); });
    // Set before subscribing, so that an end reported during subscribe() is still logged.
    // watcherEnded() clears it, and a second call then does nothing.
    m_watcherRunning = true;
    m_configurationWatcherTask
        = merge(running, displays)
              .subscribe([this](const LunarChange &c) { handleChange(c); }, [this] { watcherEnded(); });
}

void Lunar::watcherEnded()
{
    if (!std::exchange(m_watcherRunning, false))
        return;
    logger().notice(QStringLiteral("Stop watching Lunar running state."));
}

void Lunar::stopWatching()
{
    if (!m_watching)
        return;
    m_watching = false;
    m_configurationWatcherTask.cancel();
    m_pendingChanges.clear();
    // A wait cut short does not stop what it was waiting for.
    if (m_changeWait.isPending()) {
        // The timer will no longer fire, so its action runs here: a reconnection that was due
        // within the second happens at once, while the changes queued behind it are already gone.
        m_changeWait.cancel();
        if (auto then = std::exchange(m_afterWait, {}))
            then();
    }
    watcherEnded();
}

void Lunar::handleChange(const LunarChange &change)
{
    m_pendingChanges.push_back(change);
    handleNextChange();
}

// One change at a time: the next waits until the one before is done.
void Lunar::handleNextChange()
{
    // waitThen() makes m_changeWait pending, which stops the loop until the timer calls back here.
    // If Lunar starts and a display is added right after, connect() runs at about 1 second and
    // again at about 2. A quit that arrives during a wait is handled only after that wait's
    // connect().
    while (!m_changeWait.isPending() && !m_pendingChanges.empty()) {
        const LunarChange change = m_pendingChanges.front();
        m_pendingChanges.pop_front();
        if (change.type == LunarChange::Type::runningApplicationChange) {
            lunarIsRunning.set(change.isRunning);
            if (change.isRunning) {
                logger().notice(QStringLiteral("Lunar is running"));
                waitThen([this] {
                    logger().notice(QStringLiteral("Starting Lunar connection..."));
                    connect();
                });
            } else {
                logger().notice(QStringLiteral("Lunar is not running"));
                cancelRootTask();
            }
        } else if (change.flags & DisplayChangeFlags::restartsLunar) {
            // The mask is 0x330, so flags of 0x300 restart the connection, while 0x1 gives 0 and
            // is dropped without a wait.
            waitThen([this] {
                logger().notice(QStringLiteral("Display config changed, restarting Lunar connection."));
                connect();
            });
        }
    }
}

// Holds one action at a time: called while a wait is pending, it would replace the earlier action.
void Lunar::waitThen(std::function<void()> then)
{
    m_afterWait = std::move(then);
    m_changeWait = m_clock.schedule(seconds(1), this, [this] {
        // Taken out of m_afterWait before it runs, so that an action runs once, either here or in
        // stopWatching().
        if (auto then = std::exchange(m_afterWait, {}))
            then();
        handleNextChange();
    });
}

} // namespace orvane
