/*
 * Runs MprisPlayers against helper player processes on a private bus and checks what it publishes
 * and what it sends back. A test changes a player through its control calls, the service hears the
 * D-Bus signals, and the fixture's subscription appends each resulting state to a list. Since that
 * path is asynchronous, a test first waits for a state that proves the change has arrived, then
 * checks the other fields. Commands go the opposite way and are checked against the list of calls
 * the player recorded.
 */
#include "Platform/Mpris/MprisPlayers.h"
#include "Platform/Mpris/tests/TestPlayers.h"

#include "TestSupport/DBusMock.h"
#include "TestSupport/TestSupport.h"

#include <QBuffer>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane;

namespace {
QVariantMap song(const QString &title, const QString &artUrl = QString())
{
    QVariantMap m{{"xesam:title", title},
                  {"xesam:artist", QStringList{"Artist"}},
                  {"xesam:album", "Album"},
                  {"mpris:length", qlonglong(180'000'000)},
                  {"mpris:trackid", "/org/orvane/track/" + QString::number(qHash(title))}};
    if (!artUrl.isEmpty())
        m.insert("mpris:artUrl", artUrl);
    return m;
}

// Members are destroyed in reverse order, so the subscription goes before the list its callback
// writes to, then the service, and the bus last. The players are locals of the test bodies and are
// gone before any of these.
struct MprisTest : ::testing::Test {
    test::PrivateBus bus;
    std::unique_ptr<MprisPlayers> remote;
    // Every state the now-playing stream gave, the current one first.
    std::vector<std::optional<MprisPlayerState>> states;
    Subscription statesSub;

    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, which matters because remote is
        // still null at this point.
        if (!bus.isRunning())
            GTEST_SKIP() << "no dbus-daemon";
        remote = std::make_unique<MprisPlayers>(bus.connection());
        statesSub
            = remote->nowPlaying().subscribe([this](const std::optional<MprisPlayerState> &s) { states.push_back(s); });
    }

    // What plays now, as the stream last said.
    std::optional<MprisPlayerState> state() const { return states.empty() ? std::nullopt : states.back(); }
    // Looks at the newest state on each try, so a state that was published and already replaced
    // can be missed. Wait for conditions that last. While there is no player the test function is
    // not called.
    bool stateIs(const std::function<bool(const MprisPlayerState &)> &test)
    {
        return test::waitUntil([&] { return state() && test(*state()); });
    }
    bool titleIs(const QString &title)
    {
        return stateIs([&](const MprisPlayerState &s) { return s.title() == title; });
    }
    // Asks the service directly and not the stream, so it also holds for a player that is current
    // without playing.
    bool currentIs(const test::TestMprisPlayer &player)
    {
        return test::waitUntil([&] { return remote->currentPlayer() == player.busName(); });
    }
    // The player is the now-playing one because it plays (not merely
    // because it changed last, which another player's start could undo).
    bool playingIs(const test::TestMprisPlayer &player)
    {
        return stateIs([&](const MprisPlayerState &s) { return s.busName == player.busName() && s.isPlaying(); });
    }
};
} // namespace

TEST_F(MprisTest, APlayerIsFollowedWithItsAppAndItsPosition)
{
    // Checked without waiting: subscribing in SetUp must itself have delivered one value, an empty
    // one.
    ASSERT_EQ(states.size(), 1u);
    EXPECT_FALSE(states[0]) << "no player yet";
    test::TestMprisPlayer player(bus.address(), "orvanetest", "org.orvane.TestPlayer");
    ASSERT_TRUE(player.isRunning());
    ASSERT_TRUE(player.setMetadata(song("First"), 3'000'000));
    ASSERT_TRUE(player.setPlaybackStatus("Playing"));
    ASSERT_TRUE(currentIs(player));
    ASSERT_TRUE(playingIs(player));
    ASSERT_TRUE(titleIs("First"));
    const MprisPlayerState now = *state();
    EXPECT_EQ(now.artist(), "Artist");
    // Times arrive in microseconds and are published in seconds: 180'000'000 becomes 180.0, and
    // the position 3'000'000 becomes 3.0.
    EXPECT_EQ(now.length(), 180.0);
    EXPECT_EQ(now.position, 3.0);
    EXPECT_LT(std::abs(now.positionTime.msecsTo(QDateTime::currentDateTimeUtc())), 5000);
    EXPECT_EQ(now.rate.value_or(1.0), 1.0);
    EXPECT_EQ(clientId(now), "org.orvane.TestPlayer");
    EXPECT_EQ(now.pid, qint32(player.pid()));

    // Seeked is followed; a pause is published.
    ASSERT_TRUE(player.emitSeeked(42'000'000));
    ASSERT_TRUE(stateIs([](const MprisPlayerState &s) { return s.position == 42.0; }));
    ASSERT_TRUE(player.setPlaybackStatus("Paused"));
    ASSERT_TRUE(stateIs([](const MprisPlayerState &s) { return !s.isPlaying(); }));

    // A late subscriber starts with the state as it is.
    std::optional<std::optional<MprisPlayerState>> first;
    // The outer optional tells whether the callback ran at all, the inner one is the state it got.
    // The assertion follows with no wait, so the current state has to be delivered during
    // subscribe().
    auto late = remote->nowPlaying().subscribe([&](const auto &s) {
        if (!first)
            first = s;
    });
    ASSERT_TRUE(first && *first);
    EXPECT_EQ((*first)->title(), "First");
    EXPECT_FALSE((*first)->isPlaying());
}

TEST_F(MprisTest, ThePositionIsReadForATrackOrAPlayStateNotForEveryChange)
{
    test::TestMprisPlayer player(bus.address(), "radio");
    ASSERT_TRUE(player.isRunning());
    ASSERT_TRUE(player.setMetadata(song("Station"), 10'000'000));
    ASSERT_TRUE(player.setPlaybackStatus("Paused"));
    // Waiting for the position as well as the status makes sure the reads for this track are over
    // before they are counted as the baseline.
    ASSERT_TRUE(stateIs([](const MprisPlayerState &s) { return s.playbackStatus == "Paused" && s.position == 10.0; }));
    const int reads = player.positionReads();
    const QDateTime readAt = state()->positionTime;

    // A stream that renames what it plays stays one track (same track id):
    // each change is published, none is a call back to the player.
    for (int i = 1; i <= 8; ++i) {
        // Starts from the same song to keep its track id, then replaces just the title. The
        // player's position becomes 99 seconds, so a read that should not happen would show as
        // 99.0 in place of 10.0.
        QVariantMap renamed = song("Station");
        renamed.insert("xesam:title", QStringLiteral("Song %1").arg(i));
        ASSERT_TRUE(player.setMetadata(renamed, 99'000'000));
    }
    ASSERT_TRUE(player.setRate(2.0));
    // The rate was sent last and signals from one sender keep their order, so seeing 2.0 means the
    // eight renames have been handled too.
    ASSERT_TRUE(stateIs([](const MprisPlayerState &s) { return s.title() == "Song 8" && s.rate == 2.0; }));
    EXPECT_EQ(player.positionReads(), reads);
    EXPECT_EQ(state()->position, 10.0) << "paused: the last read still holds";
    EXPECT_EQ(state()->positionTime, readAt);

    // Another track, a play state: read again, each once.
    ASSERT_TRUE(player.setMetadata(song("Next"), 4'000'000));
    ASSERT_TRUE(stateIs([](const MprisPlayerState &s) { return s.title() == "Next" && s.position == 4.0; }));
    EXPECT_EQ(player.positionReads(), reads + 1);
    // Seeked carries the new position with it, so it adds no read. The total below is reads + 2:
    // one for the track "Next", one for the change to Playing.
    ASSERT_TRUE(player.emitSeeked(7'000'000));
    ASSERT_TRUE(stateIs([](const MprisPlayerState &s) { return s.position == 7.0; }));
    ASSERT_TRUE(player.setPlaybackStatus("Playing"));
    ASSERT_TRUE(playingIs(player));
    EXPECT_EQ(player.positionReads(), reads + 2);
    EXPECT_EQ(state()->position, 7.0);
}

TEST_F(MprisTest, TheNowPlayingAppIsTheLastToStartPlayingElseTheLastToChange)
{
    test::TestMprisPlayer a(bus.address(), "a"), b(bus.address(), "b");
    ASSERT_TRUE(a.isRunning() && b.isRunning());
    a.setMetadata(song("A"));
    a.setPlaybackStatus("Playing");
    ASSERT_TRUE(playingIs(a));
    b.setMetadata(song("B"));
    // The condition is never true, so this just lets the time pass. That nothing changed cannot be
    // waited for, and checking at once would pass before b's signal had arrived.
    test::waitUntil([] { return false; }, 200);
    EXPECT_EQ(remote->currentPlayer(), a.busName()) << "a change does not take over from a playing app";
    b.setPlaybackStatus("Playing");
    ASSERT_TRUE(playingIs(b));
    EXPECT_EQ(clientId(*state()), "b") << "no desktop entry: the bus name's last part";
    b.setPlaybackStatus("Paused");
    ASSERT_TRUE(playingIs(a)) << "the one still playing";
    a.setPlaybackStatus("Paused");
    b.setMetadata(song("B2"));
    ASSERT_TRUE(currentIs(b)) << "nothing plays: the last to change";
    ASSERT_TRUE(titleIs("B2"));

    // The now-playing app goes away: the other one takes over; then none.
    b.stop();
    ASSERT_TRUE(currentIs(a));
    ASSERT_TRUE(titleIs("A"));
    a.stop();
    ASSERT_TRUE(test::waitUntil([&] { return !remote->currentPlayer(); }));
    EXPECT_FALSE(state()) << "no player: none";
}

TEST_F(MprisTest, CommandsGoToTheNowPlayingPlayer)
{
    test::TestMprisPlayer other(bus.address(), "other"), player(bus.address(), "target");
    other.setMetadata(song("Other"));
    player.setMetadata(song("Target"), 1'000'000);
    player.setPlaybackStatus("Playing");
    ASSERT_TRUE(playingIs(player));
    // Hashed in the same process as in song(), so the id comes out equal to the one the player was
    // given.
    const QString track = "/org/orvane/track/" + QString::number(qHash(QString("Target")));
    remote->next();
    remote->previous();
    // Seconds are sent as whole microseconds: 5.5 becomes 5500000, and 1e300 is cut to 180
    // seconds, sent as 180000000.
    remote->setPosition(5.5);
    remote->setPosition(1e300); // clamped to the track's length
    remote->setPosition(std::nan("")); // ignored
    remote->setLoopStatus("Track");
    remote->setLoopStatus("None");
    remote->setLoopStatus("Forever"); // no loop status
    remote->playPause();
    const QStringList expected = {"Next",
                                  "Previous",
                                  "SetPosition " + track + " 5500000",
                                  "SetPosition " + track + " 180000000",
                                  "LoopStatus=Track",
                                  "LoopStatus=None",
                                  "PlayPause"};
    // PlayPause is sent last, so a call made for the NaN position or for "Forever" would stand
    // before it in the list and break the exact comparison.
    ASSERT_TRUE(test::waitUntil([&] { return player.calls().size() >= expected.size(); }));
    EXPECT_EQ(player.calls(), expected);
    EXPECT_TRUE(other.calls().isEmpty());
    // The player moved and paused, and the service saw it.
    ASSERT_TRUE(stateIs([](const MprisPlayerState &s) { return !s.isPlaying(); }));
    EXPECT_EQ(state()->position, 180.0);
}

TEST_F(MprisTest, ANonFiniteRateFromAPlayerIsLeftOut)
{
    test::TestMprisPlayer player(bus.address(), "nan");
    player.setMetadata(song("N"));
    player.setPlaybackStatus("Playing");
    ASSERT_TRUE(titleIs("N"));
    ASSERT_TRUE(player.setRate(std::nan("")));
    // A finite rate sent after the NaN shows when both have been handled. Further down the new
    // title does the same for infinity, after which the last finite rate, 0.5, must still be
    // there.
    ASSERT_TRUE(player.setRate(0.5));
    ASSERT_TRUE(stateIs([](const MprisPlayerState &s) { return s.rate == 0.5; }));
    ASSERT_TRUE(player.setRate(std::numeric_limits<double>::infinity()));
    ASSERT_TRUE(player.setMetadata(song("After")));
    ASSERT_TRUE(titleIs("After"));
    EXPECT_EQ(state()->rate, 0.5);
}

TEST_F(MprisTest, ArtworkIsAnnouncedWhileOnTheWayThenCarried)
{
    QTemporaryDir dir;
    QImage cover(16, 16, QImage::Format_RGB32);
    cover.fill(Qt::yellow);
    const QString coverPath = dir.filePath("cover.png");
    ASSERT_TRUE(cover.save(coverPath));
    test::TestMprisPlayer player(bus.address(), "art");
    player.setMetadata(song("Pictured", QUrl::fromLocalFile(coverPath).toString()));
    player.setPlaybackStatus("Playing");
    ASSERT_TRUE(titleIs("Pictured"));
    // The title can be published before the cover has been loaded, so the artwork gets a wait of
    // its own.
    ASSERT_TRUE(stateIs([](const MprisPlayerState &s) { return s.artwork.has_value(); }));
    EXPECT_EQ(QImage::fromData(*state()->artwork).pixelColor(8, 8), QColor(Qt::yellow));
    EXPECT_FALSE(state()->artworkLoading);

    // A server that never answers: the artwork stays announced, not carried.
    QTcpServer silent;
    // No port is given, so the system picks a free one, which goes into the URL below.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    player.setMetadata(song("Waiting", QString("http://127.0.0.1:%1/c.png").arg(silent.serverPort())));
    // The track before had a cover, so this also shows that an old cover is not carried over to a
    // new track.
    ASSERT_TRUE(titleIs("Waiting"));
    EXPECT_TRUE(state()->artworkLoading);
    EXPECT_FALSE(state()->artwork);

    // Another scheme: no artwork and nothing announced.
    player.setMetadata(song("Inline", "data:image/png;base64,AAAA"));
    // The request for "Waiting" is still unanswered here, and it must not leave the new track
    // marked as loading.
    ASSERT_TRUE(titleIs("Inline"));
    EXPECT_FALSE(state()->artworkLoading);
    EXPECT_FALSE(state()->artwork);
}
