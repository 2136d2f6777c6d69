/*
 * Turns session bus messages into one now-playing state and sends commands back to the player it
 * belongs to. A name from ListNames or NameOwnerChanged gets a Player entry, whose first reads
 * count down in readDone(); until they are through, pick() passes over it. Later changes wait in
 * the player's queue until applyQueued() hands them to apply(), which stamps them and calls
 * reselect() to pick and publish. The stamps share one counter, m_sequence, so that they compare
 * across players. Replies come asynchronously and are matched by name and generation, as the
 * player may have gone meanwhile.
 */
#include "Platform/Mpris/MprisPlayers.h"

#include "Async/ProcessWide.h"
#include "Platform/SessionBus/SessionBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {
constinit ProcessWide<SystemPlayers> g_shared([]() -> SystemPlayers * {
    // Lives until the process ends.
    static auto *sessionPlayers = [] {
        SessionBus &bus = SessionBus::main();
        auto *players = new MprisPlayers(bus.connection());
        // A new connection starts again from no players, on the same object, so streams already
        // handed out go on.
        QObject::connect(&bus, &SessionBus::connected, players, &MprisPlayers::followBus);
        players->setLoadsArtwork(false);
        return players;
    }();
    return sessionPlayers;
});

const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// Positions in microseconds must fit in 64 bits.
constexpr double largestPosition = 9.0e12;

QDBusMessage propertiesCall(const QString &name, const QString &method, const QVariantList &arguments)
{
    QDBusMessage m = QDBusMessage::createMethodCall(name, mprisObjectPath, propertiesInterface, method);
    m.setArguments(arguments);
    return m;
}

// The bus daemon's service and its interface have the same name, so busService stands for both.
QDBusMessage busCall(const QString &method, const QVariantList &arguments)
{
    QDBusMessage m = QDBusMessage::createMethodCall(busService, busPath, busService, method);
    m.setArguments(arguments);
    return m;
}

// The comparison is exact, case included: "Track" passes, "track" doesn't.
bool isLoopStatus(const QString &loopStatus)
{
    return loopStatus == QLatin1String("None") || loopStatus == QLatin1String("Track")
        || loopStatus == QLatin1String("Playlist");
}
} // namespace

SystemPlayers &SystemPlayers::shared()
{
    return g_shared.get();
}

void SystemPlayers::setShared(SystemPlayers *players)
{
    g_shared.install(players);
}

MprisPlayers::MprisPlayers(QDBusConnection bus, Clock &clock, ArtworkLimits artworkLimits, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_clock(clock), m_artwork(clock, artworkLimits)
{
    follow();
}

void MprisPlayers::followBus(QDBusConnection bus)
{
    // The players of a bus that went away went with it.
    while (!m_players.empty())
        removePlayer(m_players.begin()->first);
    m_bus = std::move(bus);
    follow();
}

void MprisPlayers::follow()
{
    // Without a connection nothing is subscribed to; followBus() runs this again once there is
    // one.
    if (!m_bus.isConnected()) {
        logger().error(QStringLiteral("No session bus: nothing is playing"));
        return;
    }
    // The signals are connected before the names are asked for, so that a player arriving in
    // between isn't missed. If it then shows up in the list too, the count() check below keeps it
    // from being added twice.
    m_bus.connect(busService, busPath, busService, QStringLiteral("NameOwnerChanged"), this,
                  SLOT(onNameOwnerChanged(QString, QString, QString)));
    // The empty service name takes the signal from any sender. The slots get the whole message
    // because they need its sender to find the player.
    m_bus.connect(QString(), mprisObjectPath, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                  SLOT(onPropertiesChanged(QDBusMessage)));
    m_bus.connect(QString(), mprisObjectPath, mprisPlayerInterface, QStringLiteral("Seeked"), this,
                  SLOT(onSeeked(QDBusMessage)));
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(busCall(QStringLiteral("ListNames"), {})), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        for (const QString &name : reply.arguments().constFirst().toStringList())
            if (name.startsWith(mprisBusPrefix) && !m_players.count(name))
                addPlayer(name, QString());
    });
}

MprisPlayers::~MprisPlayers() = default;

// The stream can outlive this object; the QPointer then makes its starting value none instead of
// reading freed memory.
Stream<std::optional<MprisPlayerState>> MprisPlayers::nowPlaying() const
{
    const QPointer<const MprisPlayers> self(this);
    return Stream<std::optional<MprisPlayerState>>::currentThenChanges(
        [self] { return self ? self->currentState() : std::nullopt; }, m_changes.stream());
}

// The name must be in m_players already, as at() throws otherwise. The reply looks the player up
// again rather than keeping a reference, since the entry may be erased while the call is on its
// way. A name that went and came back has a higher generation, so a reply meant for generation 3
// is dropped when the entry is now at 4.
void MprisPlayers::callPlayer(const QString &name, const QDBusMessage &call,
                              std::function<void(Player &, const QDBusMessage &)> onReply)
{
    const quint64 generation = m_players.at(name).generation;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, name, generation, onReply] {
        watcher->deleteLater();
        auto it = m_players.find(name);
        if (it != m_players.end() && it->second.generation == generation)
            onReply(it->second, watcher->reply());
    });
}

void MprisPlayers::addPlayer(const QString &name, const QString &owner)
{
    Player &player = m_players[name];
    player.state.busName = name;
    player.owner = owner;
    player.generation = ++m_generations;
    // One for each call below: an owner already known from NameOwnerChanged saves GetNameOwner.
    // Each reply, failed ones too, must end in readDone(), or the player would never be picked.
    player.readsLeft = owner.isEmpty() ? 4 : 3;
    const auto ok = [](const QDBusMessage &reply) {
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
    };
    // Signals carry the sender's unique name, not the MPRIS name, so until the owner is known no
    // signal can be matched to this player.
    if (owner.isEmpty())
        callPlayer(name, busCall(QStringLiteral("GetNameOwner"), {name}), [this, ok](Player &p, const QDBusMessage &r) {
            if (ok(r))
                p.owner = r.arguments().constFirst().toString();
            readDone(p);
        });
    callPlayer(name, busCall(QStringLiteral("GetConnectionUnixProcessID"), {name}),
               [this, ok](Player &p, const QDBusMessage &r) {
                   const QVariant pid = ok(r) ? r.arguments().constFirst() : QVariant();
                   // The bus gives an unsigned 32-bit id; the upper bound keeps the conversion to
                   // qint32 from turning it negative.
                   if (pid.metaType().id() == QMetaType::UInt && pid.toUInt() > 0 && pid.toUInt() <= INT32_MAX)
                       p.state.pid = qint32(pid.toUInt());
                   readDone(p);
               });
    callPlayer(name, propertiesCall(name, QStringLiteral("Get"), {mprisRootInterface, QStringLiteral("DesktopEntry")}),
               [this, ok](Player &p, const QDBusMessage &r) {
                   const QVariant entry = ok(r) ? plainDBusValue(r.arguments().constFirst()) : QVariant();
                   if (entry.metaType().id() == QMetaType::QString && !entry.toString().isEmpty())
                       p.state.desktopEntry = entry.toString();
                   readDone(p);
               });
    callPlayer(name, propertiesCall(name, QStringLiteral("GetAll"), {mprisPlayerInterface}),
               [this, ok](Player &p, const QDBusMessage &r) {
                   if (ok(r))
                       applyPlayerProperties(p.state, plainDBusValue(r.arguments().constFirst()).toMap(),
                                             QDateTime::currentDateTimeUtc());
                   readDone(p);
               });
}

void MprisPlayers::readDone(Player &player)
{
    if (--player.readsLeft > 0)
        return;
    if (player.owner.isEmpty()) { // gone before we could follow it
        removePlayer(player.state.busName);
        return;
    }
    // A player just read counts as changed now, and as started now if it plays. Of two that were
    // playing before we looked, the one whose reads finish last therefore comes first in pick().
    player.changed = ++m_sequence;
    if (player.state.isPlaying())
        player.startedPlaying = ++m_sequence;
    followArtwork(player);
    reselect(player.state.busName);
}

void MprisPlayers::removePlayer(const QString &name)
{
    if (m_players.erase(name) && m_current == name)
        reselect(QString());
}

// An empty oldOwner means the name appeared, an empty newOwner that it vanished. When both are set
// the name passed to another connection: the entry is dropped and made anew, so nothing read from
// the former owner stays.
void MprisPlayers::onNameOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner)
{
    if (!name.startsWith(mprisBusPrefix))
        return;
    if (!oldOwner.isEmpty())
        removePlayer(name);
    if (!newOwner.isEmpty())
        addPlayer(name, newOwner);
}

void MprisPlayers::onPropertiesChanged(const QDBusMessage &message)
{
    const QVariantList args = message.arguments();
    if (args.size() < 2 || args.at(0).toString() != mprisPlayerInterface)
        return;
    const QVariantMap changed = plainDBusValue(args.at(1)).toMap();
    // The third argument names properties that changed without their new value being sent, so they
    // have to be fetched with GetAll.
    const bool invalidated = args.size() > 2 && !args.at(2).toStringList().isEmpty();
    // Changes count in the order the bus delivered them, not in the order
    // the position reads come back.
    const quint64 arrival = ++m_sequence;
    // The loop doesn't stop at the first match, as one connection can own several player names.
    for (auto &[name, player] : m_players) {
        if (player.owner != message.service())
            continue;
        // Queued even if it needs no read, so that it can't overtake an earlier change that still
        // waits for one.
        player.queue.push_back({changed, arrival, false});
        // Players send no Position with their changes. Where it may have
        // moved in a way that the rate doesn't tell (another track, a play
        // state, properties dropped), it is read now, so that it and its time
        // are taken in together with the change; else it keeps running from
        // the last read.
        if (invalidated || changed.contains(QStringLiteral("PlaybackStatus")) || startsAnotherTrack(player, changed)) {
            player.queue.back().waiting = true;
            const QDBusMessage read = invalidated
                ? propertiesCall(name, QStringLiteral("GetAll"), {mprisPlayerInterface})
                : propertiesCall(name, QStringLiteral("Get"), {mprisPlayerInterface, QStringLiteral("Position")});
            callPlayer(name, read, [this, invalidated, arrival](Player &p, const QDBusMessage &r) {
                // Found by its arrival number, since its place in the queue shifts as earlier
                // changes are taken off.
                auto change = std::find_if(p.queue.begin(), p.queue.end(),
                                           [arrival](const QueuedChange &c) { return c.arrival == arrival; });
                if (change == p.queue.end())
                    return;
                // After a failed read the change goes in as it came, without a position; dropping
                // it or leaving it waiting would hold up all behind it.
                if (r.type() == QDBusMessage::ReplyMessage && !r.arguments().isEmpty()) {
                    const QVariant value = plainDBusValue(r.arguments().constFirst());
                    // insert() replaces keys already there, so the values of the later GetAll win
                    // over those sent with the change.
                    if (invalidated)
                        change->properties.insert(value.toMap());
                    else
                        change->properties.insert(QStringLiteral("Position"), value);
                }
                change->waiting = false;
                applyQueued(p);
            });
        }
        // Takes the change in at once if it needs no read and nothing ahead of it waits; otherwise
        // the reply above does so.
        applyQueued(player);
    }
}

// Expects the change to be in the queue already, as its last entry, which is why the loop leaves
// out the last arrival: compared with itself, a change would never start another track.
bool MprisPlayers::startsAnotherTrack(const Player &player, const QVariantMap &changed)
{
    const auto metadata = changed.constFind(QStringLiteral("Metadata"));
    if (metadata == changed.cend())
        return false;
    // Against the newest metadata, including changes still waiting for a read.
    QVariantMap before = player.state.metadata;
    for (const QueuedChange &c : player.queue)
        if (c.arrival != player.queue.back().arrival && c.properties.contains(QStringLiteral("Metadata")))
            before = plainDBusValue(c.properties.value(QStringLiteral("Metadata"))).toMap();
    const QVariantMap after = plainDBusValue(*metadata).toMap();
    // The track's id where the player gives one, else its location, else
    // what it shows: a stream that only renames its title stays one track.
    for (const char *key : {"mpris:trackid", "xesam:url"})
        if (before.contains(QLatin1String(key)) || after.contains(QLatin1String(key)))
            return before.value(QLatin1String(key)) != after.value(QLatin1String(key));
    // Reached only if neither side has an id or a location. An id on one side only has already
    // counted as another track.
    return before != after;
}

// Stops at the first change still waiting. With change 5 waiting for its position and 6 ready
// behind it, nothing happens; once 5 has its reply, both are applied, 5 first.
void MprisPlayers::applyQueued(Player &player)
{
    while (!player.queue.empty() && !player.queue.front().waiting) {
        QueuedChange change = std::move(player.queue.front());
        player.queue.pop_front();
        apply(player, change.properties, change.arrival);
    }
}

void MprisPlayers::onSeeked(const QDBusMessage &message)
{
    if (message.arguments().isEmpty())
        return;
    const quint64 arrival = ++m_sequence;
    for (auto &[name, player] : m_players) {
        if (player.owner != message.service())
            continue;
        // A read on its way was answered after this jump: it brings the newer position.
        if (!player.queue.empty())
            continue;
        // Taken in like a changed Position property, in microseconds, so a seek also counts as a
        // change when pick() compares players that don't play.
        apply(player, {{QStringLiteral("Position"), message.arguments().constFirst()}}, arrival);
    }
}

// Takes one change into the state, then renews the stamps, the artwork and the choice of player.
// The state before the change is needed twice: to see whether playback starts with it, and to
// settle the position at the old rate.
void MprisPlayers::apply(Player &player, const QVariantMap &properties, quint64 arrival)
{
    const bool wasPlaying = player.state.isPlaying();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Read at 10 s and run for 4 s at rate 1, the position is 14 s. Switching to rate 2 without
    // storing that would make the estimate 10 + 4 * 2 = 18 s.
    if (player.state.isPlaying() && properties.contains(QStringLiteral("Rate"))
        && !properties.contains(QStringLiteral("Position"))) {
        // The position ran at the old rate until now, and runs at the new one from now.
        if (const auto position = player.state.estimatedPosition(now)) {
            player.state.position = position;
            player.state.positionTime = now;
        }
    }
    // False when nothing was taken in, such as a lone unknown status: no stamp is renewed and
    // nothing is published.
    if (!applyPlayerProperties(player.state, properties, now))
        return;
    // A change that waited can be older than the stamp readDone() gave meanwhile: with arrival 5
    // and a stamp of 6, the stamp stays 6.
    player.changed = std::max(player.changed, arrival);
    // Only the step into playing counts. A player that changes its track or rate while playing
    // doesn't move ahead of one that started later.
    if (player.state.isPlaying() && !wasPlaying)
        player.startedPlaying = std::max(player.startedPlaying, arrival);
    if (player.readsLeft > 0)
        return; // readDone() takes it from here
    // Comes before reselect(), so that the published state doesn't pair a new track with the
    // former cover.
    followArtwork(player);
    reselect(player.state.busName);
}

void MprisPlayers::followArtwork(Player &player)
{
    const QString url = m_loadsArtwork ? player.state.artUrl().value_or(QString()) : QString();
    // An unchanged address keeps its picture or its running load. A load that gave nothing isn't
    // tried again until the address changes.
    if (url == player.artworkUrl)
        return;
    player.artworkUrl = url;
    player.state.artwork.reset();
    player.state.artworkLoading = !url.isEmpty();
    // Dropping the subscription cancels the former cover's load.
    player.artworkLoad = {};
    if (url.isEmpty())
        return;
    const QString name = player.state.busName;
    const quint64 generation = player.generation;
    player.artworkLoad = m_artwork.load(QUrl(url), [this, name, generation, url](std::optional<QByteArray> bytes) {
        auto it = m_players.find(name);
        if (it == m_players.end() || it->second.generation != generation || it->second.artworkUrl != url)
            return;
        // The stamps stay as they are: an arriving cover doesn't bring its player forward. If the
        // player isn't the current one, the picture waits in its state until it is.
        it->second.state.artwork = std::move(bytes);
        it->second.state.artworkLoading = false;
        if (m_current == name)
            publish();
    });
}

// Playing beats not playing; among playing ones the latest start wins, among the others the latest
// change. With A playing since 4, B playing since 9 and C paused but changed at 12, B is picked.
// On equal stamps, which two names of one connection can have, the first in name order stays.
std::optional<QString> MprisPlayers::pick() const
{
    const Player *best = nullptr;
    for (const auto &[name, p] : m_players) {
        if (p.readsLeft > 0)
            continue;
        if (!best) {
            best = &p;
            continue;
        }
        const bool playing = p.state.isPlaying(), bestPlaying = best->state.isPlaying();
        if (playing != bestPlaying) {
            if (playing)
                best = &p;
        } else if (playing ? p.startedPlaying > best->startedPlaying : p.changed > best->changed) {
            best = &p;
        }
    }
    return best ? std::optional(best->state.busName) : std::nullopt;
}

// Publishes when another player takes over or when the current one is the one that changed.
// Changes of other players that don't alter the choice stay silent.
void MprisPlayers::reselect(const QString &changed)
{
    const auto next = pick();
    if (next != m_current) {
        m_current = next;
        publish();
        return;
    }
    if (m_current && changed == *m_current)
        publish();
}

// The pointer leads into m_players and holds only until that entry is erased, so it is for use at
// once.
const MprisPlayers::Player *MprisPlayers::current() const
{
    if (!m_current)
        return nullptr;
    auto it = m_players.find(*m_current);
    return it == m_players.end() ? nullptr : &it->second;
}

std::optional<MprisPlayerState> MprisPlayers::currentState() const
{
    const Player *p = current();
    return p ? std::optional(p->state) : std::nullopt;
}

void MprisPlayers::publish()
{
    m_changes.send(currentState());
}

// Needs m_current to be set: callers check current() first.
QDBusMessage MprisPlayers::playerCall(const QString &method) const
{
    return QDBusMessage::createMethodCall(*m_current, mprisObjectPath, mprisPlayerInterface, method);
}

// No reply is awaited; what the command did shows when the player announces its changes.
void MprisPlayers::sendToCurrent(const QString &method)
{
    if (current())
        m_bus.send(playerCall(method));
}

void MprisPlayers::playPause()
{
    sendToCurrent(QStringLiteral("PlayPause"));
}

void MprisPlayers::next()
{
    sendToCurrent(QStringLiteral("Next"));
}

void MprisPlayers::previous()
{
    sendToCurrent(QStringLiteral("Previous"));
}

void MprisPlayers::setPosition(double seconds)
{
    const Player *p = current();
    // Checked before the clamp, as NaN would pass through it and has no defined rounding to an
    // integer.
    if (!p || !std::isfinite(seconds))
        return;
    // Without a known length the bound is 9.0e12 s, which is 9.0e18 microseconds and still below
    // the signed 64-bit maximum of about 9.22e18.
    const double target = std::clamp(seconds, 0.0, p->state.length().value_or(largestPosition));
    QDBusMessage call;
    if (const auto track = p->state.trackId()) {
        // SetPosition names the track it is meant for, so a player that has moved on to another
        // track can ignore it.
        call = playerCall(QStringLiteral("SetPosition"));
        call.setArguments({QVariant::fromValue(QDBusObjectPath(*track)), qlonglong(std::llround(target * 1e6))});
    } else if (const auto now = p->state.estimatedPosition(QDateTime::currentDateTimeUtc())) {
        // Without a track id only a relative seek is possible.
        call = playerCall(QStringLiteral("Seek"));
        // The offset is signed: from an estimated 30 s to a target of 12.5 s it is -17500000.
        call.setArguments({qlonglong(std::llround((target - *now) * 1e6))});
    } else {
        return;
    }
    m_bus.send(call);
}

void MprisPlayers::setLoopStatus(const QString &loopStatus)
{
    if (!isLoopStatus(loopStatus) || !current())
        return;
    // Set takes its value as a D-Bus variant, so the text must be wrapped; a bare string would
    // give the call the wrong signature.
    m_bus.send(propertiesCall(
        *m_current, QStringLiteral("Set"),
        {mprisPlayerInterface, QStringLiteral("LoopStatus"), QVariant::fromValue(QDBusVariant(loopStatus))}));
}

} // namespace orvane
