/*
 * Checks how raw D-Bus properties become a player's state, without a bus. Most tests build a state
 * with playerWith(), which takes the properties in as read at readAt, and then look at the getters
 * or apply a further change. Since that time is fixed, positions can be compared exactly at chosen
 * moments after it.
 */
#include "Platform/Mpris/MprisPlayerState.h"
#include "Platform/Mpris/tests/TestPlayers.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;

namespace {
const QDateTime readAt = QDateTime::currentDateTimeUtc();

MprisPlayerState playerWith(const QVariantMap &properties)
{
    return test::playerState(properties, readAt);
}
} // namespace

// Lengths and positions come in microseconds and are kept in seconds: 200500000 becomes 200.5 and
// 12250000 becomes 12.25. Several artists are joined into one text.
TEST(MprisPlayerState, MetadataAndPropertiesAreTakenIn)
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
    EXPECT_EQ(player.title(), "Title");
    EXPECT_EQ(player.artist(), "A, B");
    EXPECT_EQ(player.album(), "Album");
    EXPECT_EQ(player.genre(), "Rock");
    EXPECT_EQ(player.trackNumber(), 4);
    EXPECT_EQ(player.length(), 200.5);
    EXPECT_EQ(player.position, 12.25);
    EXPECT_EQ(player.positionTime, readAt);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(player.rate, 1.5);
    EXPECT_EQ(player.shuffle, true);
    EXPECT_EQ(player.loopStatus, "Track");
    EXPECT_EQ(player.artUrl(), "file:///cover.png");
    EXPECT_EQ(player.trackId(), "/track/1");

    // A change carries only what changed; the three values given here replace the former ones.
    applyPlayerProperties(player, {{"PlaybackStatus", "Paused"}, {"Shuffle", false}, {"LoopStatus", "None"}}, readAt);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.shuffle, false);
    EXPECT_EQ(player.loopStatus, "None");
}

// Whatever a player sends, only finite numbers in range and the right types
// get through.
TEST(MprisPlayerState, BadValuesFromAPlayerAreLeftOut)
{
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    // Each entry is sent alone, so one accepted value is enough to make its case fail.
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
    // The state starts with a rate of 2.0 and a position of 1.0 s, so a bad value that reset
    // either to a default would show, not just one that was stored.
    for (const auto &[properties, what] : ignored) {
        MprisPlayerState player = playerWith({{"Rate", 2.0}, {"Position", qlonglong(1'000'000)}});
        // The false result matters as much as the kept values: MprisPlayers::apply() then
        // publishes nothing.
        EXPECT_FALSE(applyPlayerProperties(player, properties, readAt)) << what.toStdString();
        EXPECT_EQ(player.rate, 2.0) << what.toStdString();
        EXPECT_EQ(player.position, 1.0) << what.toStdString();
    }
    // Metadata is judged field by field: one bad entry doesn't spoil the others. Of the artists 1,
    // "A" and "", only "A" is left, while a D-Bus object path must begin with a slash, so
    // "no-slash" is no track id.
    const MprisPlayerState odd = playerWith({{"Metadata",
                                              QVariantMap{{"mpris:length", nan},
                                                          {"xesam:title", 5},
                                                          {"xesam:artist", QVariantList{1, "A", ""}},
                                                          {"xesam:trackNumber", -3},
                                                          {"mpris:trackid", "no-slash"}}}});
    EXPECT_FALSE(odd.length());
    EXPECT_FALSE(odd.title());
    EXPECT_EQ(odd.artist(), "A");
    EXPECT_FALSE(odd.trackNumber());
    EXPECT_FALSE(odd.trackId());
    // Whole numbers and floating-point ones are both taken, whatever their width; a negative one
    // gives nothing rather than zero.
    EXPECT_EQ(microsecondsToSeconds(1.5e6), 1.5);
    EXPECT_EQ(microsecondsToSeconds(QVariant::fromValue(quint32(3'000'000))), 3.0);
    EXPECT_EQ(microsecondsToSeconds(-1.0), std::nullopt);
}

TEST(MprisPlayerState, TheClientIsTheDesktopEntryElseTheBusName)
{
    MprisPlayerState player;
    player.busName = "org.mpris.MediaPlayer2.vlc.instance4711";
    player.pid = 4711;
    // Neither the common prefix nor the instance suffix is part of the id, so several running
    // copies of one program share it.
    EXPECT_EQ(clientId(player), "vlc");
    // An empty desktop entry counts as none, and the bus name is used again.
    player.desktopEntry = "";
    EXPECT_EQ(clientId(player), "vlc");
    player.desktopEntry = "org.videolan.VLC";
    EXPECT_EQ(clientId(player), "org.videolan.VLC");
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
    // 1.5 s at rate 2.0 add 3 s to the position of 1 s, giving 4 s. After 60 s the sum would be
    // 121 s, so the track's length of 10 s caps it.
    EXPECT_EQ(player.estimatedPosition(readAt.addMSecs(1500)), 4.0);
    EXPECT_EQ(player.estimatedPosition(readAt.addSecs(60)), 10.0) << "not past the end";
    // Paused at the very moment the position was read, the player has not moved on from 1 s,
    // however much later it is asked.
    applyPlayerProperties(player, {{"PlaybackStatus", "Paused"}}, readAt);
    EXPECT_EQ(player.estimatedPosition(readAt.addSecs(60)), 1.0);
}

TEST(MprisPlayerState, DBusWrappersComeOff)
{
    // Two variants lie one inside the other, so taking off a single layer would not be enough.
    EXPECT_EQ(plainDBusValue(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(5))))), 5);
    EXPECT_EQ(plainDBusValue(QVariant::fromValue(QDBusObjectPath("/a/b"))), "/a/b");
    // The wrapper sits inside a map within a map, as metadata values can, so the unwrapping has to
    // reach down through both.
    const QVariantMap nested = {{"Metadata", QVariantMap{{"xesam:title", QVariant::fromValue(QDBusVariant("T"))}}}};
    EXPECT_EQ(plainDBusValue(nested).toMap().value("Metadata").toMap().value("xesam:title"), "T");
}
