#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvane {

inline const QString mprisBusPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
inline const QString mprisObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
inline const QString mprisRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
inline const QString mprisPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// The most memory one artwork picture may take once decoded (2048×2048 at
// 32 bits a pixel). The artwork loader refuses bigger pictures up front and
// the item's decoder refuses them too, so the two agree on what is artwork.
inline constexpr int largestArtworkMiB = 16;

// What we know of one MPRIS player on the bus. Every value from the player
// has been checked on the way in (applyPlayerProperties): numbers are
// finite and in range, texts are texts.
struct MprisPlayerState {
    QString busName;
    std::optional<qint32> pid;
    std::optional<QString> desktopEntry;

    // xesam/mpris metadata as sent, values already plain (no D-Bus wrappers).
    QVariantMap metadata;
    QString playbackStatus; // "Playing", "Paused", "Stopped", or empty
    std::optional<double> rate;
    std::optional<bool> shuffle;
    std::optional<QString> loopStatus;
    // The position in seconds, and when it was read.
    std::optional<double> position;
    QDateTime positionTime;

    // The picture behind mpris:artUrl once loaded; loading while on the way.
    std::optional<QByteArray> artwork;
    bool artworkLoading = false;

    bool isPlaying() const { return playbackStatus == QLatin1String("Playing"); }
    // The track's texts as a player would show them (a list of texts
    // joined with ", "); none when absent, of another type, or a list
    // without a text.
    std::optional<QString> title() const;
    std::optional<QString> artist() const;
    std::optional<QString> album() const;
    std::optional<QString> genre() const;
    // xesam:trackNumber when it is a whole number of at least zero.
    std::optional<qint64> trackNumber() const;
    std::optional<QString> artUrl() const;
    std::optional<QString> trackId() const;
    std::optional<double> length() const;
    // Where playback is now, from the last read position and the rate.
    std::optional<double> estimatedPosition(const QDateTime &now) const;
};

// Takes in the Player interface's properties (from GetAll or
// PropertiesChanged), dropping values of the wrong type and numbers that
// are not finite or out of range. Position is given in microseconds and
// stamped with `now`. True when anything the item shows changed.
bool applyPlayerProperties(MprisPlayerState &player, const QVariantMap &properties, const QDateTime &now);

// The app that plays: the player's desktop entry, else its bus name without
// the MPRIS prefix and an ".instance<n>" suffix.
QString clientId(const MprisPlayerState &player);
QString clientIdFromBusName(const QString &busName);

// An integer of any D-Bus integer type whose value fits in 64 signed bits.
// Floats are no integers here.
std::optional<qint64> dbusInteger(const QVariant &value);

// Microseconds as D-Bus carries them (any integer type, or a double) to
// seconds; none when not a finite number of at least zero.
std::optional<double> microsecondsToSeconds(const QVariant &value);

// A value out of a D-Bus reply or signal with the D-Bus wrappers taken off:
// variants unwrapped, dictionaries as QVariantMap, object paths as text.
QVariant plainDBusValue(const QVariant &value);

} // namespace orvane
