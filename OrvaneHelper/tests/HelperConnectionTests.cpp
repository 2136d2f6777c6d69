// The helper's connections on the in-memory now-playing service and the
// manual clock, over real sockets.
#include "Async/tests/ManualClock.h"
#include "OrvaneHelper/ServiceDelegate.h"
#include "OrvaneHelper/tests/HelperTestSupport.h"
#include "Platform/MediaRemote/tests/FakeMediaRemote.h"

#include <gtest/gtest.h>

#include <cmath>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace orvane;
namespace K = orvane::MediaRemoteKey;

namespace {
const MediaRemoteClientObject mpv{QString("mpv"), std::nullopt, 100};

QVariantMap track(const QString &title, double rate = 1.0)
{
    return {{K::title, title}, {K::duration, 100.0}, {K::elapsedTime, 5.0}, {K::playbackRate, rate}};
}

struct HelperConnectionTest : ::testing::Test {
    ManualClock clock;
    FakeMediaRemote fake{clock};
    MediaRemote remote{fake, clock};
    QTemporaryDir runtime;
    // Small, so that an app that stops reading fills it quickly.
    static constexpr qint64 queueCap = 256 * 1024;
    ServiceDelegate delegate{remote, queueCap};
    ServiceListener listener{XPCService::socketName, ServiceDelegate::limits(), runtime.path() + "/Orvane", clock};

    void SetUp() override
    {
        fake.registerForNowPlayingNotifications();
        QObject::connect(&listener, &ServiceListener::newConnection, &delegate,
                         &ServiceDelegate::shouldAcceptNewConnection);
        ASSERT_EQ(listener.listen(), ServiceListener::Start::listening);
    }

    std::unique_ptr<test::HelperClient> connect()
    {
        auto client = std::make_unique<test::HelperClient>(listener.socketPath());
        EXPECT_TRUE(client->isConnected());
        const int before = delegate.openConnections();
        test::waitUntil([&] { return delegate.openConnections() > before; });
        clock.runDue(); // the service answers the first queries
        return client;
    }
    // The service plays info now (none: nothing) and says so.
    void change(std::optional<QVariantMap> info)
    {
        fake.info = std::move(info);
        fake.postInfoDidChange(fake.info ? FakeMediaRemote::userInfoFor(mpv) : QVariantMap());
        clock.runDue();
        clock.advance(1.0); // past the waits for incomplete items and nil
    }
    void playState(bool isPlaying)
    {
        fake.postIsPlayingDidChange({{K::isPlaying, isPlaying}});
        clock.runDue();
    }
    static bool received(test::HelperClient &client, size_t count)
    {
        return test::waitUntil([&] { return client.items.size() >= count; });
    }
};
} // namespace

TEST_F(HelperConnectionTest, EachClientGetsTheCurrentItemAndEveryChange)
{
    fake.info = track("First");
    fake.client = mpv;
    auto a = connect();
    auto b = connect();
    for (auto *client : {a.get(), b.get()}) {
        ASSERT_TRUE(received(*client, 1));
        ASSERT_TRUE(client->items[0]);
        EXPECT_EQ(client->items[0]->title, "First");
        EXPECT_EQ(client->items[0]->client, NowPlayingClient("mpv", std::nullopt, 100));
    }
    change(track("Second"));
    change(std::nullopt);
    for (auto *client : {a.get(), b.get()}) {
        ASSERT_TRUE(received(*client, 3));
        EXPECT_EQ(client->items[1]->title, "Second");
        EXPECT_FALSE(client->items[2]) << "null when nothing plays";
    }
    test::waitUntil([] { return false; }, 100);
    EXPECT_EQ(a->items.size(), 3u) << "nothing more than the changes";
}

TEST_F(HelperConnectionTest, APauseStaysInForceForItsTrack)
{
    fake.info = track("Song");
    fake.client = mpv;
    auto client = connect();
    ASSERT_TRUE(received(*client, 1));
    EXPECT_TRUE(client->items[0]->isPlaying);

    playState(false);
    ASSERT_TRUE(received(*client, 2));
    EXPECT_EQ(client->items[1]->title, "Song");
    EXPECT_FALSE(client->items[1]->isPlaying);

    // The info still says it plays (rate 1) and changed: the pause holds.
    QVariantMap moved = track("Song");
    moved[K::elapsedTime] = 30.0;
    change(moved);
    ASSERT_TRUE(received(*client, 3));
    EXPECT_EQ(client->items[2]->elapsedTime, 30.0);
    EXPECT_FALSE(client->items[2]->isPlaying);

    // Another track goes out with its own flag.
    change(track("Next song"));
    ASSERT_TRUE(received(*client, 4));
    EXPECT_TRUE(client->items[3]->isPlaying);
}

// Paused a minute ago at 5 s: on resume the position goes on from 5 s now,
// not from a minute ago (the app would show 65 s until the next info).
TEST_F(HelperConnectionTest, AResumeGoesOnFromWhereItPaused)
{
    QVariantMap paused = track("Song", 0.0);
    paused[K::timestamp] = QDateTime::currentDateTimeUtc().addSecs(-60);
    fake.info = paused;
    fake.client = mpv;
    auto client = connect();
    ASSERT_TRUE(received(*client, 1));
    ASSERT_FALSE(client->items[0]->isPlaying);

    playState(true);
    ASSERT_TRUE(received(*client, 2));
    const NowPlayingItem &resumed = *client->items[1];
    EXPECT_TRUE(resumed.isPlaying);
    EXPECT_EQ(resumed.elapsedTime, 5.0);
    ASSERT_TRUE(resumed.timestamp);
    EXPECT_LT(std::abs(resumed.timestamp->msecsTo(QDateTime::currentDateTimeUtc())), 5000);

    // Paused again a moment later: what played is carried, the clock stops.
    playState(false);
    ASSERT_TRUE(received(*client, 3));
    const NowPlayingItem &pausedAgain = *client->items[2];
    EXPECT_FALSE(pausedAgain.isPlaying);
    EXPECT_GE(*pausedAgain.elapsedTime, 5.0);
    EXPECT_LT(*pausedAgain.elapsedTime, 10.0);
    EXPECT_GE(*pausedAgain.timestamp, *resumed.timestamp);
}

TEST_F(HelperConnectionTest, APlayStateBeforeAnyItemAsksForTheCurrentOne)
{
    auto client = connect();
    ASSERT_TRUE(received(*client, 1));
    EXPECT_FALSE(client->items[0]);

    fake.info = track("Asked", 0.0);
    const int queries = fake.infoQueries;
    playState(true);
    ASSERT_TRUE(received(*client, 2));
    EXPECT_EQ(client->items[1]->title, "Asked");
    EXPECT_TRUE(client->items[1]->isPlaying) << "the play state's flag, not the info's";
    EXPECT_FALSE(client->items[1]->client) << "the current item has no client";
    EXPECT_EQ(fake.infoQueries, queries + 1);

    // Not kept as the last item: the next play state asks again.
    playState(false);
    ASSERT_TRUE(received(*client, 3));
    EXPECT_FALSE(client->items[2]->isPlaying);
    EXPECT_EQ(fake.infoQueries, queries + 2);

    // Nothing plays: null.
    fake.info.reset();
    playState(true);
    ASSERT_TRUE(received(*client, 4));
    EXPECT_FALSE(client->items[3]);
}

// The Part would fail the encoding and end the connection for good.
TEST_F(HelperConnectionTest, ANonFiniteNumberIsLeftOutAndTheConnectionStays)
{
    auto client = connect();
    ASSERT_TRUE(received(*client, 1));
    QVariantMap bad = track("Bad numbers");
    bad[K::duration] = std::numeric_limits<double>::infinity();
    bad[K::elapsedTime] = std::nan("");
    bad[K::playbackRate] = std::nan("");
    change(bad);
    ASSERT_TRUE(received(*client, 2));
    ASSERT_TRUE(client->items[1]);
    EXPECT_EQ(client->items[1]->title, "Bad numbers");
    EXPECT_FALSE(client->items[1]->duration || client->items[1]->elapsedTime || client->items[1]->playbackSpeed);
    EXPECT_TRUE(client->items[1]->isPlaying);
    change(track("Fine"));
    ASSERT_TRUE(received(*client, 3));
    EXPECT_EQ(client->items[2]->title, "Fine");
    EXPECT_FALSE(client->closed);
}

// Any program on the bus can be a player with an endless title: its item
// would not fit one message, and the connection would end over and over.
TEST_F(HelperConnectionTest, AnOversizedTitleIsCutAndTheConnectionStays)
{
    auto client = connect();
    ASSERT_TRUE(received(*client, 1));
    QVariantMap huge = track(QString(34 * 1024 * 1024, QLatin1Char('t')));
    huge[K::artist] = QString(20 * 1024, QChar(0x00E9)); // two bytes each
    change(huge);
    ASSERT_TRUE(received(*client, 2));
    ASSERT_TRUE(client->items[1]);
    EXPECT_EQ(client->items[1]->title, QString(NowPlayingItem::maxTextBytes, QLatin1Char('t')));
    EXPECT_EQ(client->items[1]->artist, QString(NowPlayingItem::maxTextBytes / 2, QChar(0x00E9)));
    change(track("Fine"));
    ASSERT_TRUE(received(*client, 3));
    EXPECT_EQ(client->items[2]->title, "Fine");
    EXPECT_FALSE(client->closed);
}

TEST_F(HelperConnectionTest, WhatTheAppSendsIsIgnoredAndAClientThatGoesClosesOnlyItsConnection)
{
    fake.info = track("Song");
    fake.client = mpv;
    auto chatty = connect();
    auto leaving = connect();
    auto quiet = connect();
    ASSERT_TRUE(received(*chatty, 1) && received(*leaving, 1) && received(*quiet, 1));
    ASSERT_EQ(delegate.openConnections(), 3);

    for (const QByteArray &message :
         {QByteArray(), QByteArray("{\"id\":1}"), QByteArray(XPCService::maxRequestSize, '\xff')})
        chatty->connection().send(message);
    leaving->disconnect();
    ASSERT_TRUE(test::waitUntil([&] { return delegate.openConnections() == 2; }));
    test::waitUntil([] { return false; }, 100);
    EXPECT_EQ(chatty->items.size(), 1u) << "no answer to the app's messages";

    // A message over the cap of what an app may send ends that connection only.
    QLocalSocket raw;
    raw.connectToServer(listener.socketPath());
    ASSERT_TRUE(raw.waitForConnected(2000));
    ASSERT_TRUE(test::waitUntil([&] { return delegate.openConnections() == 3; }));
    QByteArray header(4, '\0');
    qToBigEndian<quint32>(XPCService::maxRequestSize + 1, header.data());
    raw.write(header);
    raw.flush();
    ASSERT_TRUE(test::waitUntil([&] { return delegate.openConnections() == 2; }));

    change(track("After"));
    ASSERT_TRUE(received(*chatty, 2) && received(*quiet, 2));
    EXPECT_EQ(quiet->items[1]->title, "After");
    EXPECT_FALSE(chatty->closed || quiet->closed);
}

// An app that subscribes and then reads nothing more: what waits for it
// grows with every change until the cap, and then it is dropped, while an
// app that reads keeps getting every change.
TEST_F(HelperConnectionTest, AnAppThatStopsReadingIsDroppedWhenItsQueueIsFull)
{
    fake.info = track("Start");
    fake.client = mpv;
    auto reading = connect();
    ASSERT_TRUE(received(*reading, 1));

    const int stalled = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(stalled, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = listener.socketPath().toLocal8Bit();
    ASSERT_LT(size_t(path.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::connect(stalled, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    const char subscribe[4] = {0, 0, 0, 0};
    ASSERT_EQ(::write(stalled, subscribe, sizeof(subscribe)), 4);
    ASSERT_TRUE(test::waitUntil([&] { return delegate.openConnections() == 2; }));
    clock.runDue();

    // 16 KiB a change: the socket's own buffer and then the cap fill up.
    const QString longTitle(16 * 1024, QLatin1Char('x'));
    int changes = 0;
    while (changes < 400 && delegate.openConnections() == 2) {
        change(track(longTitle + QString::number(++changes)));
        test::waitUntil([&] { return delegate.openConnections() == 1; }, 10);
    }
    EXPECT_EQ(delegate.openConnections(), 1) << "still queued for after " << changes << " changes";
    EXPECT_LT(changes, 400);

    change(track("After"));
    ASSERT_TRUE(reading->waitForItem([](const NowPlayingItem &item) { return item.title == "After"; }));
    EXPECT_FALSE(reading->closed);
    EXPECT_EQ(reading->items.size(), size_t(changes + 2)) << "the reading app missed nothing";
    ::close(stalled);
}
