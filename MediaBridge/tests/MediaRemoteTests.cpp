/*
 * Drives MediaRemote against a fake framework and a clock turned by hand. Commands must come out
 * as recorded framework calls, queries must bring the fake's answers back as the bridge's own
 * types, and posted notifications must reach the play state stream. Query answers wait until the
 * clock is run, whereas notifications arrive while they are being posted.
 */
#include "Async/tests/ManualClock.h"
#include "MediaBridge/MediaRemote.h"
#include "Platform/MediaRemote/tests/FakeMediaRemote.h"
#include "TestSupport/StreamRecorder.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane;
using Command = MediaRemote::Command;
using Call = FakeMediaRemote::Call;

namespace {
// The order of the members matters: fake and remote are built from what stands above them, and are
// destroyed before it.
struct MediaRemoteTest : ::testing::Test {
    ManualClock clock;
    FakeMediaRemote fake{clock};
    MediaRemote remote{fake, clock};
};
} // namespace

TEST_F(MediaRemoteTest, EachCommandIsOneFrameworkCall)
{
    using R = NowPlayingItem::RepeatMode;
    // A time that is negative or NaN is sent as 0.0. The repeat numbers run opposite to those that
    // are read: repeatOne goes out as 1, while a raw 1 in the info or in JSON means disabled.
    const std::vector<std::pair<Command, Call>> cases = {
        {Command::setTime(-3.5), {"setElapsedTime", 0.0}},
        {Command::setTime(std::nan("")), {"setElapsedTime", 0.0}},
        {Command::setTime(0), {"setElapsedTime", 0.0}},
        {Command::setTime(125.0), {"setElapsedTime", 125.0}},
        {Command::repeatMode(R::repeatOne), {"setRepeatMode", 1}},
        {Command::repeatMode(R::repeatAll), {"setRepeatMode", 2}},
        {Command::repeatMode(R::disabled), {"setRepeatMode", 3}},
        {Command::previousTrack(), {"sendCommand", 5}},
        {Command::nextTrack(), {"sendCommand", 4}},
        {Command::playPause(), {"sendCommand", 2}},
    };
    for (const auto &[command, call] : cases) {
        // Cleared so that the size check below counts the calls of this command alone.
        fake.calls.clear();
        remote.sendCommand(command);
        ASSERT_EQ(fake.calls.size(), 1u);
        EXPECT_EQ(fake.calls[0], call) << call.name.toStdString() << " " << call.argument.toString().toStdString();
    }
}

TEST_F(MediaRemoteTest, QueriesConvertWhatTheServiceAnswers)
{
    std::vector<std::optional<NowPlayingItem>> media;
    std::vector<std::optional<NowPlayingClient>> clients;
    std::vector<std::optional<MediaRemoteContentItem>> metadata;
    std::vector<bool> playing;
    const auto askAll = [&] {
        // Counts the answers in all four lists, so that one comparison after the queries shows
        // whether a callback ran too early.
        const size_t before = media.size() + clients.size() + metadata.size() + playing.size();
        remote.currentMedia([&](auto v) { media.push_back(v); });
        remote.client([&](auto v) { clients.push_back(v); });
        remote.metadata([&](auto v) { metadata.push_back(v); });
        remote.isPlaying([&](bool v) { playing.push_back(v); });
        EXPECT_EQ(media.size() + clients.size() + metadata.size() + playing.size(), before)
            << "answered from inside the call";
        clock.runDue();
    };

    // Only the playing flag is set: the other three queries must still answer, with an empty
    // optional, rather than stay silent.
    fake.playing = true;
    askAll();
    EXPECT_EQ(media, std::vector<std::optional<NowPlayingItem>>{std::nullopt});
    EXPECT_EQ(clients, std::vector<std::optional<NowPlayingClient>>{std::nullopt});
    EXPECT_EQ(metadata, std::vector<std::optional<MediaRemoteContentItem>>{std::nullopt});
    EXPECT_EQ(playing, std::vector<bool>{true});

    // Index 0 must mean the next round's answer. The playing list is not looked at again, so it
    // may grow.
    media.clear(), clients.clear(), metadata.clear();
    fake.info = QVariantMap{{MediaRemoteKey::title, "T"}};
    // A client object without an id becomes a client with an empty id; its parent and pid are
    // kept.
    fake.client = MediaRemoteClientObject{std::nullopt, QString("parent"), 77};
    fake.queue = FakeMediaRemote::queueAnnouncingArtwork(true);
    askAll();
    ASSERT_TRUE(media[0]);
    EXPECT_EQ(media[0]->title, "T");
    // The info carries no client, and the one the fake holds is not merged into the item.
    EXPECT_FALSE(media[0]->client);
    EXPECT_EQ(clients[0], NowPlayingClient("", QString("parent"), 77));
    ASSERT_TRUE(metadata[0] && metadata[0]->metadata);
    EXPECT_TRUE(metadata[0]->metadata->artworkAvailable);

    // A queue with no entries, or none listed, has no first entry.
    for (const auto &queue : {MediaRemotePlaybackQueue{std::vector<MediaRemoteContentItem>{}}, MediaRemotePlaybackQueue{}}) {
        metadata.clear();
        fake.queue = queue;
        askAll();
        EXPECT_EQ(metadata, std::vector<std::optional<MediaRemoteContentItem>>{std::nullopt});
    }
}

TEST_F(MediaRemoteTest, PlayStatesReadTheirUserInfo)
{
    const MediaRemoteClientObject mpv{QString("mpv"), std::nullopt, 12};
    const QDateTime at2024 = nowPlayingReferenceDate().addSecs(725'000'000);
    struct Case {
        QVariantMap userInfo;
        MediaRemote::PlayState state;
    };
    // The expected states hold client, timestamp and playing flag. Values count only in their own
    // kind: an integer 1 is not true, and a text is neither a client nor a time. NaN and 1e300 are
    // floats but give no date, so the timestamp is left out.
    const std::vector<Case> cases = {
        {{}, {std::nullopt, std::nullopt, false}},
        {{{MediaRemoteKey::isPlaying, true}}, {std::nullopt, std::nullopt, true}},
        {{{MediaRemoteKey::isPlaying, 1}}, {std::nullopt, std::nullopt, false}},
        {{{MediaRemoteKey::client, QVariant::fromValue(mpv)}, {MediaRemoteKey::lastPlayingTimestamp, 725'000'000.0}},
         {NowPlayingClient("mpv", std::nullopt, 12), at2024, false}},
        {{{MediaRemoteKey::client, "mpv"}, {MediaRemoteKey::lastPlayingTimestamp, "725000000"}},
         {std::nullopt, std::nullopt, false}},
        {{{MediaRemoteKey::lastPlayingTimestamp, std::nan("")}}, {std::nullopt, std::nullopt, false}},
        {{{MediaRemoteKey::lastPlayingTimestamp, 1e300}}, {std::nullopt, std::nullopt, false}},
    };
    test::Recorder<MediaRemote::PlayState> states;
    fake.registerForNowPlayingNotifications();
    auto sub = states.subscribe(remote.isPlayingStream());
    for (const auto &c : cases)
        fake.postIsPlayingDidChange(c.userInfo);
    // One state for each post, also when it equals the one before, as in the last three rows;
    // subscribing adds none.
    ASSERT_EQ(states.values.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(states.values[i], cases[i].state) << i;
}
