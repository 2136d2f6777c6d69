/*
 * Mirrors one MPRIS player into a cached state, from which the getters answer without waiting on
 * the bus. A non-empty m_owner means that the player runs; each change of owner raises
 * m_generation, by which late replies to earlier requests are recognized and dropped. Signals and
 * asynchronous reads go through apply() into m_state, and post() comes after that, so a listener
 * that reads back at once finds the new values. Commands are sent to the current owner without
 * waiting for an answer.
 */
#include "Platform/ScriptablePlayer/MprisSpotifyApplication.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

#include <cmath>

namespace orvane {

namespace {
const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

bool isReply(const QDBusMessage &reply)
{
    // Errors and empty replies are both turned down, which is what lets the callers take
    // constFirst() unchecked.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
}
} // namespace

// QDBusConnection has no default constructor, so m_bus needs some value until followBus puts the
// given connection in.
MprisSpotifyApplication::MprisSpotifyApplication(QDBusConnection bus, QString busName, QObject *parent)
    : QObject(parent), m_bus(QString()), m_busName(std::move(busName))
{
    m_state.busName = m_busName;
    followBus(std::move(bus));
}

// Retires the old player the same way as a lost name, which posts "Stopped", before the connection
// is exchanged. If the new bus is not connected nothing is followed, until a later call brings
// another connection.
void MprisSpotifyApplication::followBus(QDBusConnection bus)
{
    // A player on a bus that went away went with it.
    if (!m_owner.isEmpty())
        onNameOwnerChanged(m_busName, m_owner, QString());
    m_bus = std::move(bus);
    if (!m_bus.isConnected()) {
        logger().error(QStringLiteral("No session bus: %1 can't be followed").arg(m_busName));
        return;
    }
    // Subscribed before the owner is asked for, so a player that starts in between is still
    // noticed.
    m_bus.connect(busService, busPath, busService, QStringLiteral("NameOwnerChanged"), this,
                  SLOT(onNameOwnerChanged(QString, QString, QString)));
    // The empty service accepts the signal from any sender on the MPRIS path; the slots then
    // compare the sender with m_owner to pick out this player.
    m_bus.connect(QString(), mprisObjectPath, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                  SLOT(onPropertiesChanged(QDBusMessage)));
    m_bus.connect(QString(), mprisObjectPath, mprisPlayerInterface, QStringLiteral("Seeked"), this,
                  SLOT(onSeeked(QDBusMessage)));
    QDBusMessage getOwner
        = QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("GetNameOwner"));
    getOwner.setArguments({m_busName});
    const quint64 generation = m_generation;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(getOwner), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        // An owner change that arrived before this reply is newer and wins. When nobody owns the
        // name the reply is an error, and nothing is followed or posted.
        if (isReply(reply) && m_owner.isEmpty() && generation == m_generation)
            follow(reply.arguments().constFirst().toString());
    });
}

MprisSpotifyApplication::~MprisSpotifyApplication() = default;

void MprisSpotifyApplication::onNameOwnerChanged(const QString &name, const QString &, const QString &newOwner)
{
    // The bus announces owner changes of other names too.
    if (name != m_busName)
        return;
    if (!newOwner.isEmpty()) {
        // A direct handover from one owner to the next comes here without a "Stopped" in between.
        follow(newOwner);
        return;
    }
    // The owner has to be cleared before post(), which derives "Stopped" from its absence.
    m_owner.clear();
    ++m_generation;
    m_state = MprisPlayerState();
    m_state.busName = m_busName;
    post();
}

// Starts from an empty state so that nothing of an earlier player shows through. isRunning() is
// true from here on, while track and playback state stay empty until the read is answered.
void MprisSpotifyApplication::follow(const QString &owner)
{
    m_owner = owner;
    ++m_generation;
    m_state = MprisPlayerState();
    m_state.busName = m_busName;
    readAll();
}

void MprisSpotifyApplication::readAll()
{
    // Addressed to the owner's unique name, not the well-known one, so the call can neither reach
    // a successor nor make the bus start the player.
    QDBusMessage getAll
        = QDBusMessage::createMethodCall(m_owner, mprisObjectPath, propertiesInterface, QStringLiteral("GetAll"));
    getAll.setArguments({mprisPlayerInterface});
    const quint64 generation = m_generation;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(getAll), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (generation != m_generation)
            return;
        if (isReply(reply))
            apply(plainDBusValue(reply.arguments().constFirst()).toMap());
        // Posted after a failed read as well, so listeners still hear of the player; the state
        // entry is then left out if no status is known.
        post();
    });
}

void MprisSpotifyApplication::onPropertiesChanged(const QDBusMessage &message)
{
    const QVariantList args = message.arguments();
    if (m_owner.isEmpty() || message.service() != m_owner || args.size() < 2 || args.at(0).toString() != mprisPlayerInterface)
        return;
    const QVariantMap changed = plainDBusValue(args.at(1)).toMap();
    // Invalidated properties come as names without values, so everything is read again, which also
    // covers the values in this signal.
    if (args.size() > 2 && !args.at(2).toStringList().isEmpty()) {
        readAll();
        return;
    }
    // The position is read with the change, so that both are current when
    // the notification makes the app read the track.
    QDBusMessage get
        = QDBusMessage::createMethodCall(m_owner, mprisObjectPath, propertiesInterface, QStringLiteral("Get"));
    get.setArguments({mprisPlayerInterface, QStringLiteral("Position")});
    const quint64 generation = m_generation;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, generation, changed] {
        watcher->deleteLater();
        if (generation != m_generation)
            return;
        // A fresh position replaces one sent with the signal; if its read fails, the other changes
        // are still applied.
        QVariantMap properties = changed;
        if (const QDBusMessage reply = watcher->reply(); isReply(reply))
            properties.insert(QStringLiteral("Position"), plainDBusValue(reply.arguments().constFirst()));
        apply(properties);
        post();
    });
}

void MprisSpotifyApplication::onSeeked(const QDBusMessage &message)
{
    if (m_owner.isEmpty() || message.service() != m_owner || message.arguments().isEmpty())
        return;
    // The signal carries the new position itself, so no read is needed.
    apply({{QStringLiteral("Position"), message.arguments().constFirst()}});
    post();
}

void MprisSpotifyApplication::apply(const QVariantMap &properties)
{
    // The update is stamped with the time it is applied, on the same UTC clock that playerPosition
    // passes to estimatedPosition.
    applyPlayerProperties(m_state, properties, QDateTime::currentDateTimeUtc());
}

void MprisSpotifyApplication::post()
{
    QVariantMap userInfo;
    if (m_owner.isEmpty())
        userInfo.insert(playerStateKey, QStringLiteral("Stopped"));
    else if (!m_state.playbackStatus.isEmpty())
        userInfo.insert(playerStateKey, m_state.playbackStatus);
    m_notifications.send(userInfo);
}

std::optional<SpotifyTrack> MprisSpotifyApplication::currentTrack() const
{
    if (!isRunning() || m_state.metadata.isEmpty())
        return std::nullopt;
    SpotifyTrack track;
    track.id = m_state.trackId();
    track.name = m_state.title();
    track.artist = m_state.artist();
    track.album = m_state.album();
    // Seconds become whole milliseconds: 183.5 gives 183500.
    if (const auto length = m_state.length())
        track.duration = std::llround(*length * 1000.0);
    track.artworkUrl = m_state.artUrl();
    return track;
}

std::optional<double> MprisSpotifyApplication::playerPosition() const
{
    if (!isRunning())
        return std::nullopt;
    return m_state.estimatedPosition(QDateTime::currentDateTimeUtc());
}

std::optional<bool> MprisSpotifyApplication::shufflingEnabled() const
{
    return isRunning() ? m_state.shuffle : std::nullopt;
}

std::optional<quint32> MprisSpotifyApplication::playerState() const
{
    if (!isRunning())
        return std::nullopt;
    if (m_state.playbackStatus == QLatin1String("Playing"))
        return PlayerStateCode::playing;
    if (m_state.playbackStatus == QLatin1String("Paused"))
        return PlayerStateCode::paused;
    if (m_state.playbackStatus == QLatin1String("Stopped"))
        return PlayerStateCode::stopped;
    // Covers a status not read yet as well as an unknown text.
    return std::nullopt;
}

bool MprisSpotifyApplication::setPlayerPosition(double seconds)
{
    const auto track = m_state.trackId();
    // SetPosition must name the track it is meant for, so without an id there is nothing to send.
    // NaN and infinity are refused before the clamp and the rounding.
    if (!isRunning() || !track || !std::isfinite(seconds))
        return false;
    // With a length of 183.5, a request for 900 becomes 183.5 and is sent as 183500000
    // microseconds. Without a known length the upper bound is the request itself, but at least 0,
    // so that a negative request cannot put the bounds in the wrong order.
    const double target = std::clamp(seconds, 0.0, m_state.length().value_or(std::max(seconds, 0.0)));
    return call(QStringLiteral("SetPosition"),
                {QVariant::fromValue(QDBusObjectPath(*track)), qlonglong(std::llround(target * 1e6))});
}

bool MprisSpotifyApplication::setRepeating(bool repeating)
{
    if (!isRunning())
        return false;
    QDBusMessage set
        = QDBusMessage::createMethodCall(m_owner, mprisObjectPath, propertiesInterface, QStringLiteral("Set"));
    // The Set call expects its value wrapped in a D-Bus variant.
    set.setArguments({mprisPlayerInterface, QStringLiteral("LoopStatus"),
                      QVariant::fromValue(QDBusVariant(repeating ? QStringLiteral("Playlist") : QStringLiteral("None")))});
    return m_bus.send(set);
}

bool MprisSpotifyApplication::call(const QString &method, const QVariantList &arguments)
{
    if (!isRunning())
        return false;
    QDBusMessage m = QDBusMessage::createMethodCall(m_owner, mprisObjectPath, mprisPlayerInterface, method);
    m.setArguments(arguments);
    // True means the message was queued for sending, not that the player obeyed.
    return m_bus.send(m);
}

} // namespace orvane
