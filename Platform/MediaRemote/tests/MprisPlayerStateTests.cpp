/*
 * Feeds hand-written property maps to applyPlayerProperties and checks the state it leaves, the
 * now-playing info and client object built from that state, and the helpers that unwrap D-Bus
 * values and convert times. No bus or running player is needed, since a state is a plain struct
 * and the time is passed in. Several tests update the same player more than once, so later
 * expectations also rest on what earlier updates left in place.
 */
#include "Platform/MediaRemote/MprisPlayerState.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;
namespace K = orvane::MediaRemoteKey;

namespace {
// Positions are all stamped with this one instant and later times are written as offsets from it,
// so no result depends on how long a test runs.
const QDateTime readAt = QDateTime::currentDateTimeUtc();

// Goes through applyPlayerProperties rather than setting the fields, so the starting values pass
// the same checks. The result is dropped: a refused start value shows only in later expectations.
MprisPlayerState playerWith(const QVariantMap &properties)
{
    MprisPlayerState player;
    player.busName = "org.mpris.MediaPlayer2.test";
    applyPlayerProperties(player, properties, readAt);
    return player;
}
} // namespace

TEST(MprisPlayerState, MetadataAndPropertiesBecomeTheNowPlayingInfo)
{
    const QVariantMap metadata = {{"xesam:title", "Title"},
                                  {"xesam:artist", QStringList{"A", "B"}},
                                  {"xesam:album", "Album"},
                                  {"xesam:genre", QStringList{"Rock"}},
                                  {"xesam:trackNumber", 4},
                                  {"mpris:length", qlonglong(200'500'000)},
                                  {"mpris:artUrl", "file:///cover.png"},
                                  {"mpris:trackid", "/track/1"}};
    MprisPlayerState player = playerWith({{"Metadata", metadata},
                                          {"PlaybackStatus", "Playing"},
                                          {"Rate", 1.5},
                                          {"Shuffle", true},
                                          {"LoopStatus", "Track"},
                                          {"Position", qlonglong(12'250'000)}});
    QVariantMap info = nowPlayingInfo(player);
    EXPECT_EQ(info.value(K::title), "Title");
    EXPECT_EQ(info.value(K::artist), "A, B");
    EXPECT_EQ(info.value(K::album), "Album");
    EXPECT_EQ(info.value(K::genre), "Rock");
    EXPECT_EQ(info.value(K::trackNumber), qint64(4));
    // 200,500,000 µs / 1e6 is 200.5 s, and the position becomes 12.25 s the same way. Both are
    // exact as doubles, so EXPECT_EQ needs no tolerance.
    EXPECT_EQ(info.value(K::duration), 200.5);
    EXPECT_EQ(info.value(K::elapsedTime), 12.25);
    EXPECT_EQ(info.value(K::timestamp), readAt);
    EXPECT_EQ(info.value(K::playbackRate), 1.5);
    // Shuffle reads 2 for on and 1 for off; repeat reads 1 for None, 2 for Playlist and 3 for
    // Track. The updates further down cover the remaining values.
    EXPECT_EQ(info.value(K::shuffleMode), qint64(2));
    EXPECT_EQ(info.value(K::repeatMode), qint64(3));
    EXPECT_FALSE(info.contains(K::artworkData)) << "not loaded yet";
    // The art URL is already known here, but the identifier must stay out until there is a picture
    // to go with it.
    EXPECT_FALSE(info.contains(K::artworkIdentifier));
    EXPECT_EQ(player.trackId(), "/track/1");

    // Set by hand, as applyPlayerProperties does not touch the artwork.
    player.artwork = QByteArray("picture");
    info = nowPlayingInfo(player);
    EXPECT_EQ(info.value(K::artworkData), QByteArray("picture"));
    EXPECT_EQ(info.value(K::artworkIdentifier), "file:///cover.png");

    // Paused: the rate reads 0, as the item takes pauses from it.
    applyPlayerProperties(player, {{"PlaybackStatus", "Paused"}, {"Shuffle", false}, {"LoopStatus", "None"}}, readAt);
    // The update carried no Rate, so player.rate still holds 1.5; the 0 appears only in the info.
    info = nowPlayingInfo(player);
    EXPECT_EQ(info.value(K::playbackRate), 0.0);
    EXPECT_EQ(info.value(K::shuffleMode), qint64(1));
    EXPECT_EQ(info.value(K::repeatMode), qint64(1));
    // An update with a single key leaves the other fields alone.
    applyPlayerProperties(player, {{"LoopStatus", "Playlist"}}, readAt);
    EXPECT_EQ(nowPlayingInfo(player).value(K::repeatMode), qint64(2));
}

// Whatever a player sends, only finite numbers in range and the right types
// get through.
TEST(MprisPlayerState, BadValuesFromAPlayerAreLeftOut)
{
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    // Each map is paired with the words to print on failure. The unsigned maximum, 2^64 - 1, lies
    // above the largest signed 64-bit value, so dbusInteger refuses it instead of letting it turn
    // negative.
    const std::vector<std::pair<QVariantMap, QString>> ignored = {
        {{{"Rate", nan}}, "NaN rate"},
        {{{"Rate", inf}}, "infinite rate"},
        {{{"Rate", -1.0}}, "negative rate"},
        {{{"Rate", 0.0}}, "zero rate"},
        {{{"Rate", "fast"}}, "rate as text"},
        {{{"Position", nan}}, "NaN position"},
        {{{"Position", -5}}, "negative position"},
        {{{"Position", "5"}}, "position as text"},
        {{{"Position", qulonglong(std::numeric_limits<quint64>::max())}}, "position past 64 bits"},
        {{{"PlaybackStatus", "Dancing"}}, "unknown status"},
        {{{"LoopStatus", "Forever"}}, "unknown loop"},
        {{{"Shuffle", 1}}, "shuffle as number"},
        {{{"Metadata", "none"}}, "metadata as text"},
    };
    for (const auto &[properties, what] : ignored) {
        // A fresh player with known good values for each case: a bad value that got through, or
        // that cleared a field, would show against 2.0 or 1.0.
        MprisPlayerState player = playerWith({{"Rate", 2.0}, {"Position", qlonglong(1'000'000)}});
        EXPECT_FALSE(applyPlayerProperties(player, properties, readAt)) << what.toStdString();
        EXPECT_EQ(player.rate, 2.0) << what.toStdString();
        EXPECT_EQ(player.position, 1.0) << what.toStdString();
    }
    // These odd values do get stored, since on entry Metadata only has to be a map. The accessors
    // judge each value when it is read.
    const MprisPlayerState odd = playerWith({{"Metadata",
                                              QVariantMap{{"mpris:length", nan},
                                                          {"xesam:title", 5},
                                                          {"xesam:artist", QVariantList{1, "A", ""}},
                                                          {"xesam:trackNumber", -3},
                                                          {"mpris:trackid", "no-slash"}}}});
    const QVariantMap info = nowPlayingInfo(odd);
    EXPECT_FALSE(info.contains(K::duration));
    EXPECT_FALSE(info.contains(K::title));
    // Of 1, "A" and "", the number is no text and the empty text is removed, so "A" stands without
    // a separator.
    EXPECT_EQ(info.value(K::artist), "A");
    EXPECT_FALSE(info.contains(K::trackNumber));
    EXPECT_FALSE(odd.trackId());
    EXPECT_EQ(microsecondsToSeconds(1.5e6), 1.5);
    // The line above takes the path for doubles, this one the path for integers.
    EXPECT_EQ(microsecondsToSeconds(QVariant::fromValue(quint32(3'000'000))), 3.0);
    EXPECT_EQ(microsecondsToSeconds(-1.0), std::nullopt);
}

TEST(MprisPlayerState, TheClientIsTheDesktopEntryElseTheBusName)
{
    MprisPlayerState player;
    player.busName = "org.mpris.MediaPlayer2.vlc.instance4711";
    player.pid = 4711;
    // With no desktop entry the bus name decides: without the prefix it is "vlc.instance4711", and
    // cut at ".instance" it is "vlc".
    EXPECT_EQ(clientObject(player), (MediaRemoteClientObject{QString("vlc"), std::nullopt, 4711}));
    player.desktopEntry = "org.videolan.VLC";
    EXPECT_EQ(clientObject(player).bundleIdentifier, "org.videolan.VLC");
    EXPECT_EQ(clientIdFromBusName("org.mpris.MediaPlayer2.mpv"), "mpv");
    EXPECT_EQ(clientIdFromBusName("org.mpris.MediaPlayer2.chromium.instance12"), "chromium");
    EXPECT_EQ(clientIdFromBusName("org.mpris.MediaPlayer2.spotify"), "spotify");
}

TEST(MprisPlayerState, ThePositionMovesOnWhilePlaying)
{
    MprisPlayerState player = playerWith({{"Metadata", QVariantMap{{"mpris:length", qlonglong(10'000'000)}}},
                                          {"PlaybackStatus", "Playing"},
                                          {"Rate", 2.0},
                                          {"Position", qlonglong(1'000'000)}});
    // 1.0 s read, plus 1.5 s elapsed at rate 2.0, gives 4.0.
    EXPECT_EQ(player.estimatedPosition(readAt.addMSecs(1500)), 4.0);
    // Unclamped this would be 1 + 60 * 2 = 121 s; the length of 10 s caps it.
    EXPECT_EQ(player.estimatedPosition(readAt.addSecs(60)), 10.0) << "not past the end";
    applyPlayerProperties(player, {{"PlaybackStatus", "Paused"}}, readAt);
    // A paused player stays at the position last read, however much time has passed.
    EXPECT_EQ(player.estimatedPosition(readAt.addSecs(60)), 1.0);
}

TEST(MprisPlayerState, DBusWrappersComeOff)
{
    // Two variants inside one another, so unwrapping just one layer would fail.
    EXPECT_EQ(plainDBusValue(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(5))))), 5);
    EXPECT_EQ(plainDBusValue(QVariant::fromValue(QDBusObjectPath("/a/b"))), "/a/b");
    // The wrapped text sits two maps deep, which checks that maps are walked recursively.
    const QVariantMap nested = {{"Metadata", QVariantMap{{"xesam:title", QVariant::fromValue(QDBusVariant("T"))}}}};
    EXPECT_EQ(plainDBusValue(nested).toMap().value("Metadata").toMap().value("xesam:title"), "T");
}
