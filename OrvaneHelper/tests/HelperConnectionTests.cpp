// The helper's connections on the desktop's players in memory and the
// manual clock, over real sockets.
#include "Async/tests/ManualClock.h"
#include "MediaBridge/NowPlayingStreams.h"
#include "OrvaneHelper/ServiceDelegate.h"
#include "OrvaneHelper/tests/HelperTestSupport.h"
#include "Platform/Mpris/tests/FakeSystemPlayers.h"

#include <gtest/gtest.h>

#include <cmath>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace orvane;

namespace {
// mpv playing a 100 s track at 5 s.
MprisPlayerState track(const QString &title)
{
    MprisPlayerState player;
    player.busName = "org.mpris.MediaPlayer2.mpv";
    player.pid = 100;
    applyPlayerProperties(player,
                          {{"Metadata", QVariantMap{{"xesam:title", title}, {"mpris:length", qlonglong(100'000'000)}}},
                           {"PlaybackStatus", "Playing"},
                           {"Position", qlonglong(5'000'000)}},
                          QDateTime::currentDateTimeUtc());
    return player;
}

struct HelperConnectionTest : ::testing::Test {
    ManualClock clock;
    FakeSystemPlayers players;
    QTemporaryDir runtime;
    // Small, so that an app that stops reading fills it quickly.
    static constexpr qint64 queueCap = 256 * 1024;
    ServiceDelegate delegate{nowPlayingItems(players.nowPlaying(), clock), queueCap};
    ServiceListener listener{HelperService::socketName, ServiceDelegate::limits(), runtime.path() + "/Orvane", clock};

    void SetUp() override
    {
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
        return client;
    }
    // The now-playing player is now `player` (none: no player).
    void change(std::optional<MprisPlayerState> player)
    {
        players.set(std::move(player));
        clock.runDue();
        clock.advance(1.0); // past the waits for incomplete items and nil
    }
    static bool received(test::HelperClient &client, size_t count)
    {
        return test::waitUntil([&] { return client.items.size() >= count; });
    }
};
} // namespace

TEST_F(HelperConnectionTest, EachClientGetsTheCurrentItemAndEveryChange)
{
    players.current = track("First");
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
        ASSERT_TRUE(received(*client, 4));
        EXPECT_EQ(client->items[1]->title, "Second");
        EXPECT_FALSE(client->items[2]->isPlaying) << "the player went: paused at once";
        EXPECT_FALSE(client->items[3]) << "then null, as nothing plays";
    }
    test::waitUntil([] { return false; }, 100);
    EXPECT_EQ(a->items.size(), 4u) << "nothing more than the changes";
}

// A bad number would fail the encoding and end the connection for good.
TEST_F(HelperConnectionTest, ANonFiniteNumberIsLeftOutAndTheConnectionStays)
{
    players.current = track("Start");
    auto client = connect();
    ASSERT_TRUE(received(*client, 1));
    MprisPlayerState bad = track("Bad numbers");
    bad.position = std::nan("");
    bad.rate = std::numeric_limits<double>::infinity();
    change(bad);
    const NowPlayingItem *item = client->waitForItem([](const NowPlayingItem &i) { return i.title == "Bad numbers"; });
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->elapsedTime || item->playbackSpeed);
    EXPECT_EQ(item->duration, 100.0);
    EXPECT_TRUE(item->isPlaying);
    change(track("Fine"));
    ASSERT_TRUE(client->waitForItem([](const NowPlayingItem &i) { return i.title == "Fine"; }));
    EXPECT_FALSE(client->closed);
}

// Any program on the bus can be a player with an endless title: its item
// would not fit one message, and the connection would end over and over.
TEST_F(HelperConnectionTest, AnOversizedTitleIsCutAndTheConnectionStays)
{
    players.current = track("Start");
    auto client = connect();
    ASSERT_TRUE(received(*client, 1));
    MprisPlayerState huge = track(QString(34 * 1024 * 1024, QLatin1Char('t')));
    huge.metadata["xesam:artist"] = QString(20 * 1024, QChar(0x00E9)); // two bytes each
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
    players.current = track("Song");
    auto chatty = connect();
    auto leaving = connect();
    auto quiet = connect();
    ASSERT_TRUE(received(*chatty, 1) && received(*leaving, 1) && received(*quiet, 1));
    ASSERT_EQ(delegate.openConnections(), 3);

    for (const QByteArray &message :
         {QByteArray(), QByteArray("{\"id\":1}"), QByteArray(HelperService::maxRequestSize, '\xff')})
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
    qToBigEndian<quint32>(HelperService::maxRequestSize + 1, header.data());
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
    players.current = track("Start");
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
