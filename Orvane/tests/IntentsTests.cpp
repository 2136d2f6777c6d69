/*
 * Exercises the same set of actions at three levels: called directly as AppIntents functions,
 * parsed from command-line arguments, and called over D-Bus. The actions leave their results in
 * shared state (settings keys, the focus filter manager's switches, notifications on the default
 * center), so tests that perform them use the IntentsTest fixture. Conversions and parsing are
 * checked from tables of cases with plain TEST. The parser yields a method name and an argument
 * list in the form the bus test sends, such as "EnableAudio" with false.
 */
#include "Audio/AudioSettings.h"
#include "DisplayBrightness/BrightnessSettings.h"
#include "KeyboardBrightness/KeyboardBrightnessSettings.h"
#include "NowPlaying/Model/NowPlayingModel.h"
#include "NowPlaying/Model/NowPlayingSettings.h"
#include "Orvane/Shell/AppIntents.h"
#include "Orvane/Shell/FocusFilter.h"
#include "Orvane/Shell/IntentsCommandLine.h"
#include "Orvane/Shell/IntentsService.h"
#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/FocusFilterManager.h"
#include "OrvaneCore/NotificationNames.h"
#include "Platform/NotificationCenter/NotificationCenter.h"
#include "TestSupport/DBusMock.h"
#include "TestSupport/TestSupport.h"

#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;
using namespace std::chrono_literals;
using AppIntents::TimeUnit;

namespace {

// One row of the conversion table; a span of nullopt means the value or the unit must be refused.
struct SpanCase {
    double value;
    QString unit;
    std::optional<Duration> span;
};

// The fraction is dropped before the unit is applied, so 1.5 min is 1 min, 60 s, and not 90 s.
// Truncation goes toward zero: -2.9 s becomes -2 s.
TEST(AppIntents, ADurationIsTruncatedThenReadInItsUnit)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // The result counts nanoseconds in 64 bits, up to about 9.22e18, and the limit holds both
    // before and after scaling. 9.3e18 ps is refused although it would be only 9.3e15 ns, because
    // the count itself doesn't fit; 3e6 h fits as a count but comes to 1.08e19 ns. Picoseconds are
    // divided down, so 1999 ps is 1 ns and 999 ps is zero, which is still a valid span.
    const SpanCase cases[] = {
        {5, "s", 5s},
        {1.5, "min", 60s},
        {2, "h", 7200s},
        {2.9, "s", 2s},
        {-2.9, "s", -2s},
        {250, "ms", 250ms},
        {7.9, "us", 7us},
        {42, "ns", 42ns},
        {1999, "ps", 1ns},
        {999, "ps", 0ns},
        {5, "d", std::nullopt},
        {5, "", std::nullopt},
        {nan, "s", std::nullopt},
        {inf, "s", std::nullopt},
        {-inf, "min", std::nullopt},
        {1e19, "ns", std::nullopt}, // no 64-bit count
        {9.3e18, "ps", std::nullopt},
        {3e6, "h", std::nullopt}, // overflows once scaled
        {9.2e18, "ns", Duration(9200000000000000000LL)},
    };
    for (const SpanCase &c : cases)
        EXPECT_EQ(AppIntents::timeSpan(c.value, AppIntents::timeUnit(c.unit)), c.span)
            << c.value << " " << c.unit.toStdString();
}

class IntentsTest : public ::testing::Test {
protected:
    test::TempConfigHome home;
    // Runs before the fixture's members are destroyed, so the temporary config home is still in
    // place while the filter is performed. The switches belong to a shared manager and would
    // otherwise carry over into the next test.
    void TearDown() override { FFilters().perform(); }
};

TEST_F(IntentsTest, EachSwitchIntentWritesItsSettingBothWays)
{
    const struct {
        void (*perform)(bool);
        const Key<bool> &key;
    } cases[] = {
        {AppIntents::enableAudio, Keys::volumeHudEnabled()},
        {AppIntents::enableBrightness, Keys::brightnessEnabled()},
        {AppIntents::enableKeyboardBrightness, Keys::keyboardBrightnessEnabled()},
        {AppIntents::enableNowPlaying, Keys::nowPlayingEnabled()},
    };
    // The stored value is checked as well as get(), so false has to be written to the key's domain
    // and not merely be what reading returns.
    for (const auto &c : cases) {
        c.perform(false);
        EXPECT_FALSE(c.key.get()) << c.key.name().toStdString();
        EXPECT_EQ(c.key.domain().persistentValue(c.key.name()), QJsonValue(false));
        c.perform(true);
        EXPECT_TRUE(c.key.get()) << c.key.name().toStdString();
    }
}

// The setting holds a string that itself contains JSON, an object with a "name". No check is made
// against eventControllerModes(): "Nonsense" isn't in that list and still reads back.
TEST_F(IntentsTest, EventControllerModesAreStoredByNameUnchecked)
{
    AppIntents::setAudioEventControllerMode("System");
    EXPECT_EQ(Keys::hideNativeHUDsForAudio().domain().persistentValue("hideNativeHUDsForAudio"),
              QJsonValue(R"({"name":"System"})"));
    AppIntents::setBrightnessEventControllerMode("Nonsense");
    EXPECT_EQ(Keys::hideNativeHUDsForBrightness().get().name, "Nonsense");
    EXPECT_EQ(AppIntents::eventControllerModes(), QStringList({"Orvane", "System", "Lunar", "BetterDisplay"}));
}

TEST_F(IntentsTest, ShowNowPlayingPostsTheClickWithItsDurationWhenThereIsOne)
{
    std::vector<Notification> posted;
    Subscription s = NotificationCenter::defaultCenter()
                         .notifications(QString::fromLatin1(userClickedMenubarIcon))
                         .subscribe([&](const Notification &n) { posted.push_back(n); });
    // Without a duration the notification carries an empty userInfo, not a zero duration, so a
    // receiver can tell the two apart.
    AppIntents::showNowPlaying(std::nullopt);
    AppIntents::showNowPlaying(5s);
    // Lets queued deliveries arrive before the count is asserted; that assertion in turn guards
    // the indexing below.
    test::drainEvents();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_TRUE(posted[0].userInfo.isEmpty());
    EXPECT_EQ(durationFromUserInfo(posted[1].userInfo.value("duration")), Duration(5s));
}

struct SubtitleCase {
    FFilters filter;
    QString subtitle;
};

// The filter's fields are, in order, now playing, volume, display brightness and keyboard
// brightness, and the subtitle lists the disabled ones in that order. One name takes "is", several
// take "are".
TEST(FocusFilter, TheSubtitleNamesTheHUDsSwitchedOff)
{
    const SubtitleCase cases[] = {
        {{true, true, true, true}, "Everything is enabled."},
        {{false, true, true, true}, "Now Playing is disabled."},
        {{true, false, true, false}, "Volume, Keyboard Brightness are disabled."},
        {{true, true, false, true}, "Display Brightness is disabled."},
        {{false, false, false, false}, "Now Playing, Volume, Display Brightness, Keyboard Brightness are disabled."},
    };
    for (const SubtitleCase &c : cases)
        EXPECT_EQ(c.filter.subtitle(), c.subtitle);
    EXPECT_EQ(FFilters::title(), "Filter HUDs");
}

TEST_F(IntentsTest, PerformingAFilterSetsTheFourSwitchesAndKeepsTheFilter)
{
    FocusFilterManager &manager = FocusFilterManager::shared();
    // Has to come before perform(), which is what makes current() return a filter.
    EXPECT_FALSE(FFilters::current());
    const FFilters filter{true, false, true, false};
    filter.perform();
    EXPECT_TRUE(manager.showNowPlaying.get());
    EXPECT_FALSE(manager.showVolume.get());
    EXPECT_TRUE(manager.showBrightness.get());
    EXPECT_FALSE(manager.showKeyboardBrightness.get());
    EXPECT_EQ(FFilters::current(), filter);
    // What a later launch reads back from the file.
    SettingsStore::standard().reload();
    EXPECT_EQ(FFilters::current(), filter);
}

TEST(FocusFilter, AStoredFilterWithAWrongValueIsNoFilter)
{
    // A missing key counts as switched on, so naming volume alone leaves the other three true. A
    // key that is present must be a real boolean: 0 voids the whole filter instead of reading as
    // false.
    EXPECT_EQ(FFilters::fromJson(QJsonDocument::fromJson(R"({"showVolume":false})").object()),
              FFilters({true, false, true, true}));
    EXPECT_FALSE(FFilters::fromJson(QJsonDocument::fromJson(R"({"showVolume":0})").object()));
    EXPECT_FALSE(FFilters::fromJson(QJsonValue("x")));
    EXPECT_FALSE(FFilters::fromSetting(QJsonValue("{not json")));
}

struct CommandLineCase {
    QStringList arguments;
    std::optional<IntentsCommandLine::Call> call; // none: an error
};

TEST(IntentsCommandLine, TheFormsBecomeOneCallOrAnError)
{
    using Call = IntentsCommandLine::Call;
    // Filter arguments come out in the fixed field order whatever order they were typed in, and
    // unnamed HUDs stay on: "volume=off,now-playing=off" gives false, false, true, true. A
    // duration needs a unit, so a bare 5 is an error, as is an argument left over after a valid
    // intent.
    const CommandLineCase cases[] = {
        {{"--intent", "enable-audio=false"}, Call{"EnableAudio", {false}}},
        {{"--intent", "enable-brightness=on"}, Call{"EnableBrightness", {true}}},
        {{"--intent", "enable-keyboard-brightness=0"}, Call{"EnableKeyboardBrightness", {false}}},
        {{"--intent", "enable-now-playing=TRUE"}, Call{"EnableNowPlaying", {true}}},
        {{"--intent", "show-now-playing"}, Call{"ShowNowPlaying", {}}},
        {{"--intent", "show-now-playing=5s"}, Call{"ShowNowPlayingFor", {5.0, "s"}}},
        {{"--intent", "show-now-playing=1.5min"}, Call{"ShowNowPlayingFor", {1.5, "min"}}},
        {{"--intent", "audio-event-controller=System"}, Call{"SetAudioEventControllerMode", {"System"}}},
        {{"--intent", "brightness-event-controller=Lunar"}, Call{"SetBrightnessEventControllerMode", {"Lunar"}}},
        {{"--focus-filter", "volume=off,now-playing=off"}, Call{"PerformFocusFilter", {false, false, true, true}}},
        {{"--focus-filter", ""}, Call{"PerformFocusFilter", {true, true, true, true}}},
        {{"--focus-filter", "keyboard-brightness=no, brightness=yes"},
         Call{"PerformFocusFilter", {true, true, true, false}}},
        {{"--intent", "enable-audio"}, std::nullopt},
        {{"--intent", "enable-audio=maybe"}, std::nullopt},
        {{"--intent", "show-now-playing=5"}, std::nullopt},
        {{"--intent", "show-now-playing=5 days"}, std::nullopt},
        {{"--intent", "audio-event-controller="}, std::nullopt},
        {{"--intent", "reboot"}, std::nullopt},
        {{"--intent"}, std::nullopt},
        {{"--intent", "enable-audio=true", "extra"}, std::nullopt},
        {{"--focus-filter", "sound=off"}, std::nullopt},
        {{"--focus-filter", "volume"}, std::nullopt},
    };
    for (const CommandLineCase &c : cases) {
        const auto parsed = IntentsCommandLine::parse(c.arguments);
        ASSERT_TRUE(parsed) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(parsed->call, c.call) << c.arguments.join(' ').toStdString();
        // The error text is empty exactly when there is a call, so a caller can test either.
        EXPECT_EQ(parsed->error.isEmpty(), c.call.has_value()) << c.arguments.join(' ').toStdString();
    }
    // No result at all, as opposed to an error, means the arguments aren't for this parser and
    // ordinary startup options can be handled elsewhere.
    EXPECT_FALSE(IntentsCommandLine::parse({}));
    EXPECT_FALSE(IntentsCommandLine::parse({"--version"}));
}

// The interface on a bus of its own, called as another client would.
TEST_F(IntentsTest, TheInterfaceActsOnTheBus)
{
    test::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon";
    // The service gets its own connection, apart from the one the calls are made on, so messages
    // really cross the bus.
    QDBusConnection serviceSide = bus.newConnection();
    {
        IntentsService service(serviceSide);
        ASSERT_TRUE(service.offer());
        // Asynchronous: the service answers on this same thread.
        auto call = [&](const QString &method, const QVariantList &arguments) {
            QDBusMessage message = QDBusMessage::createMethodCall(IntentsService::serviceName, IntentsService::objectPath,
                                                                  IntentsService::interfaceName, method);
            message.setArguments(arguments);
            QDBusPendingCallWatcher watcher(bus.connection().asyncCall(message));
            // EXPECT rather than ASSERT, since gtest's fatal assertions return void and this
            // lambda returns a message.
            EXPECT_TRUE(test::waitUntil([&] { return watcher.isFinished(); })) << method.toStdString();
            return watcher.reply();
        };
        EXPECT_NE(call("EnableAudio", {false}).type(), QDBusMessage::ErrorMessage);
        EXPECT_FALSE(Keys::volumeHudEnabled().get());
        // The bus method replies with the filter's subtitle, so one call shows both the answer
        // and, below, the changed switch.
        const QDBusMessage subtitle = call("PerformFocusFilter", {true, false, true, true});
        ASSERT_EQ(subtitle.arguments().size(), 1);
        EXPECT_EQ(subtitle.arguments()[0].toString(), "Volume is disabled.");
        EXPECT_FALSE(FocusFilterManager::shared().showVolume.get());
        // A string doesn't match the method's boolean parameter, so the reply is an error.
        EXPECT_EQ(call("EnableAudio", {"not a bool"}).type(), QDBusMessage::ErrorMessage);
    }
    // The inner block has ended by now and destroyed the service; the bus itself is asked whether
    // the name is still taken.
    EXPECT_FALSE(bus.connection().interface()->isServiceRegistered(IntentsService::serviceName).value())
        << "the name goes with the service";
    // Comes last because the service used this connection until it was destroyed.
    QDBusConnection::disconnectFromBus(serviceSide.name());
}

} // namespace
