// The system player: its stream over a helper of the test's own (a
// listener sending what the test says), and end to end with the real
// OrvaneHelper, started from its folder as the app starts it, and mpv.
#include "Async/tests/ManualClock.h"
#include "MediaBridge/HelperService.h"
#include "NowPlaying/Model/NowPlayingModel.h"
#include "NowPlaying/Sources/SystemPlayer.h"
#include "NowPlaying/tests/OneScreenSurroundings.h"
#include "OrvaneCore/NotificationNames.h"
#include "Platform/Mpris/MprisPlayers.h"
#include "Platform/Mpris/tests/TestPlayers.h"
#include "Platform/NotificationCenter/NotificationCenter.h"
#include "Platform/ServiceConnection/ServiceConnection.h"
#include "Platform/ServiceConnection/ServiceListener.h"
#include "Platform/ServiceConnection/ServiceStarter.h"
#include "TestSupport/DBusMock.h"
#include "TestSupport/StreamRecorder.h"
#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace orvane;

namespace {
// A helper of the test's own: every connection's messages kept, and what
// the test sends.
struct HelperStandIn {
    // The lambdas connected here capture this, so the object must stay where it was built: moving
    // or copying it would leave them with an old address.
    explicit HelperStandIn(const QString &folder)
        : listener(HelperService::socketName,
                   {.frames = {HelperService::maxRequestSize, HelperService::maxMessageSize}}, folder)
    {
        QObject::connect(&listener, &ServiceListener::newConnection, [this](ServiceConnection *c) {
            // The unique_ptr takes over the connection. It is kept even after the other side has
            // closed, so a test can still ask whether it is valid.
            connections.emplace_back(c);
            received.emplace_back();
            // The inner lambda keeps an index and not a reference, because the next connection can
            // make received grow and move its elements.
            const size_t index = received.size() - 1;
            QObject::connect(c, &ServiceConnection::messageReceived,
                             [this, index](const QByteArray &m) { received[index].push_back(m); });
        });
        // Only stored here, since a fatal test assertion can't be used in a constructor. Each test
        // asserts it before going on.
        listening = listener.listen() == ServiceListener::Start::listening;
    }
    ServiceListener listener;
    // In the order of arrival, and in step with received: connections[i] sent the messages in
    // received[i]. Declared after the listener, so the connections are destroyed before it.
    std::vector<std::unique_ptr<ServiceConnection>> connections;
    std::vector<std::vector<QByteArray>> received;
    bool listening = false;
};

// Options that reach the stand-in and never start a helper.
SystemPlayerOptions standInOptions(const HelperStandIn &helper)
{
    SystemPlayerOptions options;
    options.socketPath = helper.listener.socketPath();
    options.startHelper = [] { return false; };
    return options;
}

// An absent item and an item without a title both give nullopt, so a test that has to tell them
// apart must look at the item itself.
std::optional<QString> titleOf(const std::optional<NowPlayingItem> &item)
{
    return item ? item->title : std::nullopt;
}
} // namespace

TEST(SystemPlayer, EachStreamSubscribesOnItsOwnConnectionAndWhatDoesNotDecodeIsNone)
{
    QTemporaryDir runtime;
    const QString folder = runtime.path() + "/Orvane";
    HelperStandIn helper(folder);
    ASSERT_TRUE(helper.listening);
    SystemPlayerOptions options;
    options.socketPath = helper.listener.socketPath();
    options.startHelper = [] { return false; };
    test::Recorder<std::optional<NowPlayingItem>> first, second;
    // Two calls of createStream make two separate streams, and so two connections. Subscribers of
    // one shared stream behave differently, as the next test shows.
    auto a = first.subscribe(SystemPlayer::createStream(options));
    auto b = second.subscribe(SystemPlayer::createStream(options));
    // The size is tested first so that received[1] is not touched before it exists.
    ASSERT_TRUE(test::waitUntil([&] { return helper.received.size() == 2 && !helper.received[1].empty(); }));
    EXPECT_EQ(helper.received[0], std::vector<QByteArray>{QByteArray()}) << "one empty message subscribes";
    EXPECT_EQ(helper.received[1], std::vector<QByteArray>{QByteArray()});

    NowPlayingItem song = NowPlayingItem::make(7, true);
    song.title = "Song";
    const QByteArray valid = encodeNowPlayingItem(song).json;
    // Five messages have to give five elements. JSON null, an empty message and an object without
    // an id each become a none, and the valid item at the end shows that none of them ended the
    // stream or closed the connection.
    for (const QByteArray &message : {valid, QByteArray("null"), QByteArray(), QByteArray("{\"title\":\"No id\"}"), valid})
        helper.connections[0]->send(message);
    ASSERT_TRUE(test::waitUntil([&] { return first.values.size() == 5; }));
    const std::vector<std::optional<QString>> titles
        = {QString("Song"), std::nullopt, std::nullopt, std::nullopt, QString("Song")};
    std::vector<std::optional<QString>> seen;
    for (const auto &item : first.values)
        seen.push_back(titleOf(item));
    EXPECT_EQ(seen, titles);
    EXPECT_TRUE(second.values.empty()) << "the other connection's elements are its own";

    b.cancel();
    // The closing is seen from the helper's side and takes a turn of the event loop, so it has to
    // be waited for.
    ASSERT_TRUE(test::waitUntil([&] { return !helper.connections[1]->isValid(); })) << "dropping it closes it";
    EXPECT_TRUE(helper.connections[0]->isValid());
}

// Every model of the app reads the one stream: its subscribers share one
// connection, a late one starts with what the others saw last, and the
// connection closes with the last of them.
TEST(SystemPlayer, TheSubscribersOfOneStreamShareItsConnection)
{
    QTemporaryDir runtime;
    HelperStandIn helper(runtime.path() + "/Orvane");
    ASSERT_TRUE(helper.listening);
    // Kept in a variable and subscribed to several times, because the sharing belongs to this one
    // stream value.
    const NowPlayingItemStream stream = SystemPlayer::createStream(standInOptions(helper));
    test::Recorder<std::optional<NowPlayingItem>> first, second, late;
    auto a = first.subscribe(stream);
    auto b = second.subscribe(stream);
    ASSERT_TRUE(test::waitUntil([&] { return helper.received.size() == 1 && !helper.received[0].empty(); }));
    NowPlayingItem song = NowPlayingItem::make(7, true);
    song.title = "Song";
    helper.connections[0]->send(encodeNowPlayingItem(song).json);
    ASSERT_TRUE(test::waitUntil([&] { return first.values.size() == 1 && second.values.size() == 1; }));
    EXPECT_EQ(titleOf(second.values[0]), QString("Song"));

    auto c = late.subscribe(stream);
    // No events are run between subscribing and this check, so the item must come from what the
    // stream remembers and not from the helper.
    ASSERT_EQ(late.values.size(), 1u) << "the newcomer gets the last item at once";
    EXPECT_EQ(titleOf(late.values[0]), QString("Song"));
    helper.connections[0]->send("null");
    ASSERT_TRUE(test::waitUntil([&] { return late.values.size() == 2 && first.values.size() == 2; }));
    EXPECT_EQ(late.values[1], std::nullopt);
    // Gives a second connection or a repeated subscribe message the chance to show up before they
    // are counted; without it, the two checks below could pass too early.
    test::drainEvents();
    EXPECT_EQ(helper.connections.size(), 1u) << "no second connection";
    EXPECT_EQ(helper.received[0], std::vector<QByteArray>{QByteArray()}) << "subscribed once";

    a.cancel();
    c.cancel();
    test::drainEvents();
    // b is still subscribed, and one reader is enough to keep the connection open.
    EXPECT_TRUE(helper.connections[0]->isValid()) << "open while anyone reads";
    b.cancel();
    ASSERT_TRUE(test::waitUntil([&] { return !helper.connections[0]->isValid(); })) << "the last one closes it";

    // The same recorder is used again, so its two earlier values are still there.
    auto again = first.subscribe(stream);
    ASSERT_TRUE(test::waitUntil([&] { return helper.received.size() == 2 && !helper.received[1].empty(); }))
        << "a subscriber after that opens it anew";
    // The helper has sent nothing on the new connection. A third value could only be a remembered
    // one, so the memory must have been dropped along with the last subscriber.
    EXPECT_EQ(first.values.size(), 2u) << "and starts with the helper's item, not an old one";
}

// The helper sends the cover with every change: the stream decodes it once.
TEST(SystemPlayer, AnUnchangedCoverIsDecodedOnce)
{
    QTemporaryDir runtime;
    HelperStandIn helper(runtime.path() + "/Orvane");
    ASSERT_TRUE(helper.listening);
    SystemPlayerOptions options;
    options.socketPath = helper.listener.socketPath();
    options.startHelper = [] { return false; };
    test::Recorder<std::optional<NowPlayingItem>> recorder;
    auto subscription = recorder.subscribe(SystemPlayer::createStream(options));
    ASSERT_TRUE(test::waitUntil([&] { return helper.connections.size() == 1; }));
    NowPlayingItem song = NowPlayingItem::make(7, true, MediaImage(test::testCover()));
    // The elapsed time differs, so the two messages are not the same bytes although the cover in
    // them is. Comparing whole messages would not be enough to spare the second decoding.
    for (double elapsed : {1.0, 2.0}) {
        song.elapsedTime = elapsed;
        helper.connections[0]->send(encodeNowPlayingItem(song).json);
    }
    ASSERT_TRUE(test::waitUntil([&] { return recorder.values.size() == 2; }));
    // Gives a null image if the item, its artwork or its picture is absent, so a missing cover
    // fails the check below without a bad access.
    const auto picture = [&](size_t i) {
        const auto &item = recorder.values[i];
        return item && item->artwork && item->artwork->image ? item->artwork->image->image() : QImage();
    };
    // Has to come first: two null images share the same cache key, so the comparison below would
    // pass with no cover at all.
    ASSERT_FALSE(picture(0).isNull());
    // Copies of one QImage share a cache key, while decoding the same bytes again would give a new
    // one. Equal keys therefore mean that the second item reuses the first picture.
    EXPECT_EQ(picture(1).cacheKey(), picture(0).cacheKey());
}

// The app's side end to end: a model reading the system player, the real
// helper started on demand from its folder, mpv playing generated tracks.
// A new helper gives the playing track an id of its own: the first item
// after a reconnect keeps the id the stream had when the same track plays,
// so the model sees no new track and reveals nothing.
TEST(SystemPlayer, AReconnectKeepsTheIdOfTheTrackThatPlaysOn)
{
    // Builds a message for one track. The defaults describe the track that played before the
    // reconnect, and with appKnown false the client is left out, as when the helper doesn't yet
    // know the app.
    const auto song = [](qint64 id, const QString &title, double duration = 200, bool appKnown = true) {
        NowPlayingItem item = NowPlayingItem::make(id, true);
        item.title = title;
        item.artist = "Artist";
        item.album = "Album";
        item.duration = duration;
        if (appKnown)
            item.client = NowPlayingClient("mpv");
        return encodeNowPlayingItem(item).json;
    };
    // Before each reconnect the stream has shown "Song" with id 7. The same title and length keep
    // 7 whatever id the helper gives, even when the app is missing at first. A length of 201 in
    // place of 200 is another track and takes 99. Once "Other" has come through as 98, the old id
    // is given up, so a later "Song" is 99 and not 7.
    const struct {
        const char *name;
        std::vector<QByteArray> afterReconnect;
        std::vector<qint64> expectedIds; // 0: none
    } cases[] = {
        {"same track", {song(99, "Song"), song(99, "Song")}, {7, 7}},
        {"same track, its app not known yet", {song(99, "Song", 200, false), song(99, "Song")}, {7, 7}},
        {"a null first waits for the item", {"null", song(99, "Song")}, {7}},
        {"another track", {song(98, "Other"), song(99, "Song")}, {98, 99}},
        {"another length", {song(99, "Song", 201)}, {99}},
        {"nothing plays", {"null"}, {0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        QTemporaryDir runtime;
        // Declared after the folder that holds its socket and before the subscription, so the
        // subscription ends first and the folder goes last.
        auto helper = std::make_unique<HelperStandIn>(runtime.path() + "/Orvane");
        ASSERT_TRUE(helper->listening);
        SystemPlayerOptions options;
        options.socketPath = helper->listener.socketPath();
        options.startHelper = [] { return false; };
        options.clock = &clock;
        test::Recorder<std::optional<NowPlayingItem>> seen;
        auto sub = seen.subscribe(SystemPlayer::createStream(options));
        clock.runDue();
        ASSERT_TRUE(test::waitUntil([&] { return helper->received.size() == 1 && !helper->received[0].empty(); }));
        helper->connections[0]->send(song(7, "Song"));
        ASSERT_TRUE(test::waitUntil([&] { return seen.values.size() == 1; }));

        helper->connections[0]->invalidate(); // the helper was killed
        // The wait before reconnecting must be on the clock before time is moved. Advancing sooner
        // would use up the 0.05 seconds on nothing, and the reconnect would never come due.
        ASSERT_TRUE(test::waitUntil([&] { return clock.pendingCount() == 1; }));
        clock.advance(0.05);
        ASSERT_TRUE(test::waitUntil([&] { return helper->received.size() == 2 && !helper->received[1].empty(); }));
        for (const QByteArray &message : c.afterReconnect)
            helper->connections[1]->send(message);
        // The result is left unchecked on purpose: a lone null is still held back at this point,
        // so this wait then runs out. The comparison at the end of the loop decides.
        test::waitUntil([&] { return seen.values.size() == 1 + c.expectedIds.size(); }, 2000);
        // 4.9 and the 0.1 further down make up the five seconds for which a null is held. The
        // value must be missing after the first step and there after the second.
        clock.advance(4.9);
        // Only for the row in which nothing but a null arrives; in the others an item has already
        // ended the wait.
        if (c.afterReconnect.size() == 1 && c.afterReconnect[0] == "null") {
            test::drainEvents();
            EXPECT_EQ(seen.values.size(), 1u) << "a null first is held for five seconds";
        }
        clock.advance(0.1); // past the wait of a null first
        test::waitUntil([&] { return seen.values.size() == 1 + c.expectedIds.size(); }, 200);
        // The first value is the item from before the reconnect and is skipped. 0 stands for a
        // none, as in the table.
        std::vector<qint64> ids;
        for (size_t i = 1; i < seen.values.size(); ++i)
            ids.push_back(seen.values[i] ? seen.values[i]->id : 0);
        EXPECT_EQ(ids, c.expectedIds);
    }
}

TEST(SystemPlayerWithTheHelper, TheModelFollowsMpvAndComesBackWhenTheHelperIsKilled)
{
    if (!test::MpvPlayer::isAvailable())
        GTEST_SKIP() << "mpv and mpv-mpris are not installed (scripts/setup.sh installs them)";
    test::PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "no dbus-daemon";
    test::TempConfigHome home;
    QTemporaryDir runtime, music;
    // Only the owner may use the folder, as the XDG rules ask of a runtime directory.
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The helper inherits the session bus and the runtime folder, as it does from the app.
    const QByteArray oldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS"), oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    // A failed assertion returns from the test early, so a guard puts the variables back on every
    // way out. It is declared after the bus and the folders and so runs before they are removed.
    auto restoreEnvironment = qScopeGuard([&] {
        qputenv("DBUS_SESSION_BUS_ADDRESS", oldBus);
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
    });

    const QString one = music.filePath("one.mp3"), two = music.filePath("two.mp3");
    // The two tracks share everything but the title, so the title alone tells which one the model
    // shows.
    ASSERT_TRUE(test::writeTestTrack(one, {"First Title", "Artist", "Album", 6, test::testCover()}));
    ASSERT_TRUE(test::writeTestTrack(two, {"Second Title", "Artist", "Album", 6, test::testCover()}));

    ServiceStarter starter(QStringLiteral(ORVANE_HELPER_FOLDER));
    SystemPlayerOptions options;
    // Worked out from the same runtime folder that the helper finds in its environment, so both
    // sides meet at one socket.
    options.socketPath = ServiceListener::socketPath(runtime.path() + "/Orvane", HelperService::socketName);
    // Captures starter by reference; the model declared further down is destroyed first, so the
    // function isn't called on a starter that is gone.
    options.startHelper = [&] { return starter.start(SystemPlayer::helperExecutable); };
    options.backoff = {std::chrono::milliseconds(50), std::chrono::milliseconds(400), 100};

    Keys::nowPlayingUseScriptingBridge().set(false);
    Keys::nowPlayingShowOnChange().set(MediaChangeBehavior::always);
    // The 1.5 seconds come back as the 1500 ms in each notification checked below.
    Keys::nowPlayingHideDelay().set(1.5);
    std::vector<Duration> shown;
    auto shownSub
        = NotificationCenter::defaultCenter().notifications(nowPlayingIsShown).subscribe([&](const Notification &n) {
              // A notification without a readable duration is stored as -1, which fails the
              // comparison below instead of going unnoticed.
              shown.push_back(durationFromUserInfo(n.userInfo.value("duration")).value_or(Duration(-1)));
          });
    OneScreenSurroundings surroundings;
    NowPlayingServices services = surroundings.services();
    // Ignores both settings and gives the system player alone, with these options. Its handler is
    // null, so the test changes tracks through the player's own desktop interface and not through
    // the model.
    services.players = [&](bool, ScriptablePlayerApp) {
        return std::vector<PlayerApp>{{SystemPlayer::createStream(options), nullptr, PlayerApp::Source::system}};
    };
    NowPlayingModel model(1, false, services);
    const auto title = [&] { return model.nowPlaying() ? model.nowPlaying()->title.value_or("") : QString(); };

    // The files are given as two, then one, but the first title to appear has to be that of
    // one.mp3, with two.mp3 following it.
    test::MpvPlayer mpv(bus.address(), two, {one});
    ASSERT_TRUE(mpv.isRunning());
    ASSERT_TRUE(test::waitUntil([&] { return title() == "First Title"; }, 15000)) << mpv.output().toStdString();
    EXPECT_TRUE(starter.runningPid(SystemPlayer::helperExecutable)) << "started on demand";

    MprisPlayers remote(bus.connection());
    // The remote finds the player on its own, apart from the helper, so it must have seen it
    // before next() has anything to act on.
    ASSERT_TRUE(test::waitUntil([&] { return remote.currentPlayer().has_value(); }));
    // Drops the reveals from the start of playback, so those left belong to the change of track.
    shown.clear();
    remote.next();
    ASSERT_TRUE(test::waitUntil([&] { return title() == "Second Title"; }, 10000));
    // (mpv may announce the new track in more than one step, each a reveal.)
    ASSERT_FALSE(shown.empty()) << "a change of track reveals";
    for (Duration d : shown)
        EXPECT_EQ(d, std::chrono::milliseconds(1500)) << "for the hide delay";

    // The process id is kept to tell the old helper from the new one. SIGKILL can't be caught, so
    // the helper gets no chance to close its connection in an orderly way or to say goodbye.
    const qint64 killed = *starter.runningPid(SystemPlayer::helperExecutable);
    ::kill(pid_t(killed), SIGKILL);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            // Both conditions are needed: for a while there may be no process at all, or the old
            // id may still be reported.
            const auto pid = starter.runningPid(SystemPlayer::helperExecutable);
            return pid && *pid != killed;
        },
        10000))
        << "started again";
    // Goes back to the first track, whose title differs from the one the model has kept since
    // before the kill. Only news that came through the new helper can satisfy the wait.
    remote.previous();
    EXPECT_TRUE(test::waitUntil([&] { return title() == "First Title"; }, 10000)) << "the next change arrives";
}
