#pragma once

#include "Loggable/Loggable.h"
#include "Platform/Mpris/MprisPlayerState.h"
#include "Platform/ScriptablePlayer/ScriptableApplications.h"

#include <QDBusConnection>
#include <QObject>

class QDBusMessage;

namespace orvane {

// Spotify as the MPRIS player org.mpris.MediaPlayer2.spotify: its name's
// owner is the running app, its Player properties answer the reads, its
// methods take the commands. The playback-state notification is posted
// after every change of the player (with its position read afresh, so that
// a read right after it gets position and track together), when it seeks,
// and as "Stopped" when it goes. Reads answer from what was last read, so
// a player that hangs never holds the app up.
class MprisSpotifyApplication : public QObject, public SpotifyApplication, public Loggable<MprisSpotifyApplication> {
    Q_OBJECT
public:
    static inline const QString spotifyBusName = QStringLiteral("org.mpris.MediaPlayer2.spotify");

    explicit MprisSpotifyApplication(QDBusConnection bus = QDBusConnection::sessionBus(),
                                     QString busName = spotifyBusName, QObject *parent = nullptr);
    ~MprisSpotifyApplication() override;

    bool isRunning() const override { return !m_owner.isEmpty(); }
    std::optional<SpotifyTrack> currentTrack() const override;
    std::optional<double> playerPosition() const override;
    std::optional<bool> shufflingEnabled() const override;
    std::optional<quint32> playerState() const override;
    bool setPlayerPosition(double seconds) override;
    bool setRepeating(bool repeating) override;
    bool previousTrack() override { return call(QStringLiteral("Previous")); }
    bool nextTrack() override { return call(QStringLiteral("Next")); }
    bool playpause() override { return call(QStringLiteral("PlayPause")); }
    Stream<QVariantMap> playbackStateChanged() const override { return m_notifications.stream(); }

public slots:
    // Follows the player on a new connection (a restarted session bus); the
    // player on the old one counts as gone.
    void followBus(QDBusConnection bus);

private slots:
    void onNameOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner);
    void onPropertiesChanged(const QDBusMessage &message);
    void onSeeked(const QDBusMessage &message);

private:
    void follow(const QString &owner);
    void readAll();
    void apply(const QVariantMap &properties);
    void post();
    bool call(const QString &method, const QVariantList &arguments = {});

    QDBusConnection m_bus;
    QString m_busName;
    QString m_owner;
    // Replies to reads of an owner that went since are dropped.
    quint64 m_generation = 0;
    MprisPlayerState m_state;
    Channel<QVariantMap> m_notifications;
};

} // namespace orvane
