#pragma once

#include "Async/Clock.h"
#include "Async/Stream.h"
#include "Loggable/Loggable.h"
#include "Platform/MediaRemote/ArtworkLoader.h"
#include "Platform/MediaRemote/MediaRemoteFramework.h"
#include "Platform/MediaRemote/MprisPlayerState.h"

#include <QDBusConnection>
#include <QObject>

#include <map>

class QDBusMessage;

namespace orvane {

// The system's now-playing service made of the MPRIS players on the session
// bus. It follows every org.mpris.MediaPlayer2.* name, reads each player's
// properties and their changes, and takes as the now-playing app the player
// that most recently started playing, else the one that changed last. Its
// position is read whenever the item changes (and taken from Seeked), so
// elapsed time and timestamp belong together. Artwork comes from
// mpris:artUrl through the ArtworkLoader; while it is on the way the queue
// says so. Commands go to the now-playing player.
//
// Players are followed from construction, so commands and queries work
// without registering; notifications are posted only while registered.
class MprisMediaRemote : public QObject, public MediaRemoteFramework, public Loggable<MprisMediaRemote> {
    Q_OBJECT
public:
    explicit MprisMediaRemote(QDBusConnection bus = QDBusConnection::sessionBus(), Clock &clock = Clock::main(),
                              ArtworkLimits artworkLimits = ArtworkLimits(), QObject *parent = nullptr);
    ~MprisMediaRemote() override;

    void registerForNowPlayingNotifications() override;
    void unregisterForNowPlayingNotifications() override;
    Stream<QVariantMap> nowPlayingInfoDidChange() const override { return m_infoChanges.stream(); }
    Stream<QVariantMap> nowPlayingApplicationIsPlayingDidChange() const override { return m_playStateChanges.stream(); }

    void sendCommand(int command) override;
    void setElapsedTime(double seconds) override;
    void setRepeatMode(int repeatNumber) override;

    void getNowPlayingInfo(std::function<void(std::optional<QVariantMap>)> completion) override;
    void getNowPlayingClient(std::function<void(std::optional<MediaRemoteClientObject>)> completion) override;
    void getNowPlayingApplicationIsPlaying(std::function<void(bool)> completion) override;
    void requestNowPlayingPlaybackQueue(std::function<void(std::optional<MediaRemotePlaybackQueue>)> completion) override;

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
    struct Player {
        MprisPlayerState state;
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
    // arrival: where the change came in the order of the bus's messages.
    void apply(Player &player, const QVariantMap &properties, quint64 arrival);
    void followArtwork(Player &player);
    void reselect(const QString &changed);
    std::optional<QString> pick() const;
    const Player *current() const;
    void postInfo();
    void postPlayState();
    QDBusMessage playerCall(const QString &method) const;

    QDBusConnection m_bus;
    Clock &m_clock;
    ArtworkLoader m_artwork;
    std::map<QString, Player> m_players;
    std::optional<QString> m_current;
    quint64 m_sequence = 0;
    quint64 m_generations = 0;
    bool m_registered = false;
    bool m_loadsArtwork = true;
    // The play state last posted (or due while unregistered).
    bool m_announcedPlaying = false;
    Channel<QVariantMap> m_infoChanges;
    Channel<QVariantMap> m_playStateChanges;
};

} // namespace orvane
