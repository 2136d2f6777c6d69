// The keys from the desktop portal's GlobalShortcuts interface, against a
// portal of python3-dbusmock's (our template, tests/global_shortcuts_portal.py)
// on a private bus.
#include "Platform/KeySource/PortalKeySource.h"
#include "Platform/KeySource/tests/GlobalShortcutsPortalMock.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace orvane;
using State = PortalKeyRoad::State;

namespace {

// Lets signals already on their way arrive.
void settle()
{
    test::waitUntil([] { return false; }, 150);
}

class PortalKeySourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::DBusMock::isAvailable())
            GTEST_SKIP() << "needs python3-dbusmock (scripts/setup.sh installs it)";
        ASSERT_TRUE(bus.isRunning()) << "dbus-daemon";
    }

    bool startPortal(bool refuse = false)
    {
        portal = std::make_unique<test::GlobalShortcutsPortalMock>(bus, refuse);
        return portal->isRunning();
    }
    auto bindCalls() { return portal->bindCalls(); }
    void press(const QString &session, const QString &id, bool down) { portal->press(session, id, down); }

    std::unique_ptr<PortalKeySource> source() { return std::make_unique<PortalKeySource>(bus.newConnection(), road); }

    bool start(PortalKeySource &keys, MediaKey watched)
    {
        return keys.start({watched, false}, [this](const MediaKeySource::Event &e) { events.push_back(e); });
    }

    test::PrivateBus bus;
    std::unique_ptr<test::GlobalShortcutsPortalMock> portal;
    PortalKeyRoad road;
    std::vector<MediaKeySource::Event> events;
};

using Event = MediaKeySource::Event;

// The watched keys are bound as shortcuts named as the command line names
// them; a press and release through the portal reach the callback, a held
// key's second Activated is a repeat, and the portal does not say which
// modifiers are down.
TEST_F(PortalKeySourceTest, BindsTheWatchedKeysAndTurnsActivationsIntoPressesAndReleases)
{
    ASSERT_TRUE(startPortal());
    auto keys = source();
    ASSERT_TRUE(start(*keys, MediaKey::volumeUp | MediaKey::volumeDown | MediaKey::mute));
    EXPECT_EQ(road.state(), State::asking);
    ASSERT_TRUE(test::waitUntil([&] { return road.state() == State::bound; }, 10000)) << int(road.state());
    const auto calls = bindCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].second, (QStringList{"volume-up", "volume-down", "mute"}));
    const QString session = calls[0].first;
    settle();

    press(session, "volume-up", true);
    press(session, "volume-up", true);
    press(session, "volume-up", false);
    press(session, "mute", true);
    ASSERT_TRUE(test::waitUntil([&] { return events.size() == 4; }, 5000)) << events.size();
    EXPECT_EQ(events[0], (Event{MediaKey::volumeUp, true, false, std::nullopt}));
    EXPECT_EQ(events[1], (Event{MediaKey::volumeUp, true, true, std::nullopt}));
    EXPECT_EQ(events[2], (Event{MediaKey::volumeUp, false, false, std::nullopt}));
    EXPECT_EQ(events[3], (Event{MediaKey::mute, true, false, std::nullopt}));

    // A shortcut of another session, a key not watched, and a name the keys
    // do not have reach nobody.
    events.clear();
    press(session + "x", "volume-up", true);
    press(session, "brightness-up", true);
    press(session, "volume-upp", true);
    press(session, "volume-down", true); // the marker: once it came, the others had their turn
    ASSERT_TRUE(test::waitUntil([&] { return !events.empty(); }, 5000));
    settle();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key, MediaKey::volumeDown);
}

// Only the portal speaks for the portal: the same signal from another
// client of the bus is no key.
TEST_F(PortalKeySourceTest, TakesActivationsFromThePortalsBusNameOnly)
{
    ASSERT_TRUE(startPortal());
    auto keys = source();
    ASSERT_TRUE(start(*keys, MediaKey::volumeUp));
    ASSERT_TRUE(test::waitUntil([&] { return road.state() == State::bound; }, 10000));
    const QString session = bindCalls().at(0).first;

    QDBusConnection stranger = bus.newConnection();
    QDBusMessage forged = QDBusMessage::createSignal(QString::fromLatin1(PortalKeySource::portalPath),
                                                     QString::fromLatin1(PortalKeySource::shortcutsInterface),
                                                     QStringLiteral("Activated"));
    forged << QVariant::fromValue(QDBusObjectPath(session)) << QStringLiteral("volume-up") << qulonglong(1)
           << QVariantMap();
    ASSERT_TRUE(stranger.send(forged));
    press(session, "volume-up", false); // the portal's own, after it
    ASSERT_TRUE(test::waitUntil([&] { return !events.empty(); }, 5000));
    settle();
    ASSERT_EQ(events.size(), 1u) << "only the portal's release";
    EXPECT_FALSE(events[0].pressed);
    QDBusConnection::disconnectFromBus(stranger.name());
}

// Where the portal is missing, or its user says no, the road says so, and
// the source still starts: the commands beside it carry the keys.
TEST_F(PortalKeySourceTest, SaysWhenThereIsNoPortalOrItsUserSaysNo)
{
    {
        auto keys = source();
        EXPECT_TRUE(start(*keys, MediaKey::volumeUp));
        EXPECT_TRUE(test::waitUntil([&] { return road.state() == State::unavailable; }, 10000)) << int(road.state());
        EXPECT_TRUE(keys->changeWatch({MediaKey::mute, false}));
        keys->stop();
        EXPECT_EQ(road.state(), State::off);
    }
    ASSERT_TRUE(startPortal(true));
    auto keys = source();
    EXPECT_TRUE(start(*keys, MediaKey::volumeUp));
    EXPECT_TRUE(test::waitUntil([&] { return road.state() == State::refused; }, 10000)) << int(road.state());
}

// A new watch is a new session with the new shortcuts; the old session's
// shortcuts are no keys any more.
TEST_F(PortalKeySourceTest, ANewWatchBindsItsKeysInANewSession)
{
    ASSERT_TRUE(startPortal());
    auto keys = source();
    ASSERT_TRUE(start(*keys, MediaKey::volumeUp));
    ASSERT_TRUE(test::waitUntil([&] { return road.state() == State::bound; }, 10000));
    EXPECT_TRUE(keys->changeWatch({MediaKey::volumeUp | MediaKey::brightnessUp, false}));
    ASSERT_TRUE(test::waitUntil([&] { return bindCalls().size() == 2 && road.state() == State::bound; }, 10000));
    const auto calls = bindCalls();
    EXPECT_EQ(calls[1].second, (QStringList{"volume-up", "brightness-up"}));
    EXPECT_NE(calls[0].first, calls[1].first);

    press(calls[0].first, "volume-up", true);
    press(calls[1].first, "brightness-up", true);
    ASSERT_TRUE(test::waitUntil([&] { return !events.empty(); }, 5000));
    settle();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key, MediaKey::brightnessUp);

    keys->stop();
    EXPECT_EQ(road.state(), State::off);
    EXPECT_FALSE(keys->changeWatch({MediaKey::mute, false})) << "not running";
}

} // namespace
