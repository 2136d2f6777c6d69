#pragma once

#include "Async/Clock.h"
#include "Async/Stream.h"
#include "Loggable/Loggable.h"
#include "Platform/Mpris/ArtworkLoader.h"
#include "Platform/Mpris/MprisPlayerState.h"
#include "Platform/Mpris/SystemPlayers.h"

#include <QDBusConnection>
#include <QObject>

#include <deque>
#include <map>

class QDBusMessage;

namespace orvane {

// The desktop's players made of the MPRIS players on the session bus. It
// follows every org.mpris.MediaPlayer2.* name, reads each player's
// properties and their changes, and takes as the now-playing player the one
// that most recently started playing, else the one that changed last. Its
// position is read when it is first seen, when another track starts and
// when the play state changes, taken from Seeked, and between those runs
// on at the player's rate: no call back to the player for other changes. Artwork comes from
// mpris:artUrl through the ArtworkLoader; while it is on the way the state
// says so. Commands go to the now-playing player.
//
// Players are followed from construction.
class MprisPlayers : public QObject, public SystemPlayers, public Loggable<MprisPlayers> {
    Q_OBJECT
public:
    explicit MprisPlayers(QDBusConnection bus = QDBusConnection::sessionBus(), Clock &clock = Clock::main(),
                          ArtworkLimits artworkLimits = ArtworkLimits(), QObject *parent = nullptr);
    ~MprisPlayers() override;

    Stream<std::optional<MprisPlayerState>> nowPlaying() const override;

    void playPause() override;
    void next() override;
    void previous() override;
    void setPosition(double seconds) override;
    void setLoopStatus(const QString &loopStatus) override;

    // Off where only commands go through it (the app's shared one): the
    // helper fetches each cover and sends it with the item, so the app
    // fetching it too would ask every server twice.
    void setLoadsArtwork(bool loads) { m_loadsArtwork = loads; }

    // Follows the players of a new connection to the session bus (the old
    // one went away), from none.
    void followBus(QDBusConnection bus);

    // The bus name of the now-playing player, once it has been read.
    std::optional<QString> currentPlayer() const { return m_current; }

private slots:
    void onNameOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner);
    void onPropertiesChanged(const QDBusMessage &message);
    void onSeeked(const QDBusMessage &message);

private:
    // A change from the player, applied in the order the bus delivered it;
    // waiting while the position read that goes with it is on its way.
    struct QueuedChange {
        QVariantMap properties;
        quint64 arrival = 0;
        bool waiting = false;
    };
    struct Player {
        MprisPlayerState state;
        std::deque<QueuedChange> queue;
        QString owner;
        quint64 generation = 0;
        int readsLeft = 0;
        quint64 changed = 0;
        quint64 startedPlaying = 0;
        QString artworkUrl;
        Subscription artworkLoad;
    };

    void follow();
    void addPlayer(const QString &name, const QString &owner);
    void removePlayer(const QString &name);
    // Runs onReply with the reply of a call on a player while it is still the same player.
    void callPlayer(const QString &name, const QDBusMessage &call,
                    std::function<void(Player &, const QDBusMessage &)> onReply);
    void readDone(Player &player);
    static bool startsAnotherTrack(const Player &player, const QVariantMap &changed);
    void applyQueued(Player &player);
    // arrival: where the change came in the order of the bus's messages.
    void apply(Player &player, const QVariantMap &properties, quint64 arrival);
    void followArtwork(Player &player);
    void reselect(const QString &changed);
    std::optional<QString> pick() const;
    const Player *current() const;
    std::optional<MprisPlayerState> currentState() const;
    void publish();
    void sendToCurrent(const QString &method);
    QDBusMessage playerCall(const QString &method) const;

    QDBusConnection m_bus;
    Clock &m_clock;
    ArtworkLoader m_artwork;
    std::map<QString, Player> m_players;
    std::optional<QString> m_current;
    quint64 m_sequence = 0;
    quint64 m_generations = 0;
    bool m_loadsArtwork = true;
    Channel<std::optional<MprisPlayerState>> m_changes;
};

} // namespace orvane
