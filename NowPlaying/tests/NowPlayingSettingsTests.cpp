// The now-playing keys: their registered defaults and stored forms, the two
// migrations of older builds' values, the hide delay and the notice.
#include "NowPlaying/Model/NowPlayingSettings.h"
#include "NowPlaying/Settings/NowPlayingChangesNotice.h"
#include "TestSupport/TestSupport.h"
#include "ZaverAzo/NotchSettings.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;

namespace {
// Keeps the JSON as a plain string value and doesn't parse it, because the theme and list-mode
// settings are stored as text. Comparisons are therefore character by character: an extra space or
// reordered key would fail.
QJsonValue text(const char *json)
{
    return QJsonValue(QString::fromUtf8(json));
}

// Reached through one key, yet used for the others too. The tests go through it to write raw
// values that the typed setters would not produce, and to see what has really been stored.
SettingsDomain &domain()
{
    return Keys::nowPlayingEnabled().domain();
}
} // namespace

TEST(NowPlayingSettings, EveryKeyRegistersItsDefaultInItsStoredForm)
{
    // Declared before any key is touched, so it outlives all uses of the domain in the test.
    test::TempConfigHome home;
    // The right-hand side is the raw stored value, not the typed one. The 3 for the scripting
    // bridge app, for example, is the set of Apple Music and Spotify that the next test reads
    // through the typed key.
    const std::vector<std::pair<QString, QJsonValue>> registered = {
        {Keys::nowPlayingEnabled().name(), true},
        {Keys::nowPlayingTheme().name(), text(R"({"all":{"_0":{"notch":{}}}})")},
        {Keys::nowPlayingUseScriptingBridge().name(), false}, // system-wide: every MPRIS player
        {Keys::nowPlayingScriptingBridgeApp().name(), 3},
        {Keys::nowPlayingCaptureKeys().name(), false},
        {Keys::nowPlayingShowOnPlay().name(), false},
        {Keys::nowPlayingShowOnPause().name(), false},
        {Keys::nowPlayingShowOnChange().name(), 2},
        {Keys::nowPlayingShowOnVolumeChange().name(), false},
        {Keys::nowPlayingShowOnClickInNotch().name(), true},
        {Keys::nowPlayingShowOnMenubarItemClick().name(), false},
        {Keys::nowPlayingShowWhenKeyWindowActive().name(), true},
        {Keys::nowPlayingShowOnLockscreen().name(), 3},
        {Keys::nowPlayingHideDelay().name(), 2.0},
        {Keys::nowPlayingBlacklist().name(), QJsonArray()},
        {Keys::nowPlayingIsBlacklist().name(), text(R"({"deny":{}})")},
        {Keys::nowPlayingArtworkShowList().name(), QJsonArray()},
        {Keys::nowPlayingArtworkShowToggle().name(), false},
        {Keys::nowPlayingWindowHeight().name(), 55.0},
        {Keys::nowPlayingMaxWidth().name(), 500.0},
        {Keys::nowPlayingDisplayPosition().name(), QString("Top")},
        {Keys::nowPlayingConstantWidthAlignment().name(), QString("Center")},
        {Keys::nowPlayingShape().name(), text(R"({"rectangle":{}})")},
        {Keys::nowPlayingUseArtworkAccentColor().name(), 0},
        {Keys::nowPlayingShowControls().name(), false},
        {Keys::nowPlayingShowPlayingApplicationShortcut().name(), true},
        {Keys::nowPlayingShowCloseButton().name(), true},
        {Keys::nowPlayingNotchThemeButtons().name(), 1},
        {Keys::nowPlayingHideSongTitleExtras().name(), false},
        {Keys::nowPlayingDynamicFontSizeEnabled().name(), true},
        {Keys::notchShowOnHover().name(), true},
    };
    for (const auto &[name, expected] : registered) {
        // value() falls back to the registered default while persistentValue() reports just what
        // was written. Checking both proves that the value comes from registration and that
        // reading it stored nothing.
        EXPECT_EQ(domain().value(name), expected) << name.toStdString();
        EXPECT_EQ(domain().persistentValue(name), std::nullopt) << name.toStdString() << ": never written";
    }
    // The constant width stays out of the table because it has no default to list: both the typed
    // and the raw read must come back empty.
    EXPECT_EQ(Keys::nowPlayingConstantWidth().get(), std::nullopt);
    EXPECT_EQ(domain().value(Keys::nowPlayingConstantWidth().name()), std::nullopt) << "nothing registered";
}

// Fresh settings follow every player on the session bus (the system-wide
// source); a source the user stored is kept, whichever it is, and reading
// the default writes nothing.
TEST(NowPlayingSettings, TheSourceIsSystemWideByDefaultAndAStoredOneIsKept)
{
    test::TempConfigHome home;
    const QString name = Keys::nowPlayingUseScriptingBridge().name();
    EXPECT_FALSE(Keys::nowPlayingUseScriptingBridge().get()) << "fresh settings: system-wide";
    EXPECT_EQ(domain().persistentValue(name), std::nullopt);
    EXPECT_EQ(Keys::nowPlayingScriptingBridgeApp().get(),
              ScriptablePlayerApp::of({ScriptablePlayerApp::appleMusic, ScriptablePlayerApp::spotify}))
        << "the players for when the user picks specific apps";

    domain().setValue(name, true);
    EXPECT_TRUE(Keys::nowPlayingUseScriptingBridge().get()) << "a stored true stays true";
    EXPECT_EQ(domain().persistentValue(name), QJsonValue(true));
    domain().setValue(name, false);
    EXPECT_FALSE(Keys::nowPlayingUseScriptingBridge().get());
    EXPECT_EQ(domain().persistentValue(name), QJsonValue(false));
    // Removing the value differs from storing false: both read as false here, but after a removal
    // the answer comes from the registered default again.
    domain().removeValue(name);
    EXPECT_FALSE(Keys::nowPlayingUseScriptingBridge().get()) << "nothing stored: the default again";
}

TEST(NowPlayingSettings, AppListsAreArraysOfClientTextAndOneBadEntrySpoilsTheList)
{
    test::TempConfigHome home;
    const auto &key = Keys::nowPlayingBlacklist();
    key.set({NowPlayingClient("org.example.Player", QString("org.example"), 12)});
    // Each client is stored as a string of compact JSON inside the array, not as a nested object,
    // hence the toString() on the element below.
    const QJsonArray stored = domain().persistentValue(key.name())->toArray();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].toString(), R"({"id":"org.example.Player","parentId":"org.example","pid":12})");
    // The second entry has no id. Although the first is the valid text just written, the whole
    // list reads as empty; the good entry is not salvaged.
    domain().setValue(key.name(), QJsonArray{stored[0], QString("{\"pid\":1}")});
    EXPECT_TRUE(key.get().isEmpty());
}

TEST(NowPlayingSettings, TheHideDelayInWholeMillisecondsAndTwoSecondsForWhatIsNoTime)
{
    test::TempConfigHome home;
    // Fractions of a millisecond are cut off, not rounded: 2.3456 s gives 2345 ms, where rounding
    // would give 2346. Zero is a valid delay and stays zero. 1e300 is far beyond what a
    // millisecond count can hold, and "soon" is no number, so both fall back to two seconds.
    const std::vector<std::pair<QJsonValue, Duration>> cases = {
        {2.0, std::chrono::milliseconds(2000)}, {2.3456, std::chrono::milliseconds(2345)},
        {0.5, std::chrono::milliseconds(500)},  {0.0, Duration::zero()},
        {1e300, std::chrono::seconds(2)},       {QString("soon"), std::chrono::seconds(2)},
    };
    for (const auto &[stored, expected] : cases) {
        domain().setValue(Keys::nowPlayingHideDelay().name(), stored);
        EXPECT_EQ(nowPlayingHideDelay(), expected) << stored.toVariant().toString().toStdString();
    }
    // JSON has no notation for NaN or infinity, so these two go through the typed key instead of
    // the table of stored values.
    for (double notFinite : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        Keys::nowPlayingHideDelay().set(notFinite);
        EXPECT_EQ(nowPlayingHideDelay(), std::chrono::seconds(2)) << notFinite;
    }
}

TEST(NowPlayingSettings, ShowOnChangeOfOlderBuildsBecomesABehaviour)
{
    test::TempConfigHome home;
    const QString name = Keys::nowPlayingShowOnChange().name();
    // False and 0 become 0; true, 1, unusable text and an absent value become 2. The migration
    // therefore writes a value even where nothing was stored.
    const std::vector<std::pair<std::optional<QJsonValue>, qint64>> cases = {
        {std::nullopt, 2}, {false, 0}, {true, 2}, {0, 0}, {1, 2}, {QString("no"), 2},
    };
    for (const auto &[stored, expected] : cases) {
        // The cases share one settings home, so an absent value has to be removed explicitly, or
        // the previous case's result would still be there.
        if (stored)
            domain().setValue(name, *stored);
        else
            domain().removeValue(name);
        migrateNowPlayingShowOnChange();
        EXPECT_EQ(domain().persistentValue(name), QJsonValue(expected))
            << (stored ? stored->toVariant().toString().toStdString() : "nothing stored");
    }
}

TEST(NowPlayingSettings, APlainThemeOfOlderBuildsBecomesTheThemeOfAllScreens)
{
    test::TempConfigHome home;
    const QString name = Keys::nowPlayingTheme().name();
    const char *separate = R"({"separate":{"withNotch":{"notch":{}},"withoutNotch":{"classic":{}}}})";
    // Only a bare theme is wrapped in "all". Text already in the "all" or "separate" form is left
    // as it is, so a second run changes nothing. Unreadable text also stays, and an absent value
    // stays absent, unlike in the show-on-change migration.
    const std::vector<std::pair<std::optional<QJsonValue>, std::optional<QJsonValue>>> cases = {
        {text(R"({"classic":{}})"), text(R"({"all":{"_0":{"classic":{}}}})")},
        {text(R"({"notch":{}})"), text(R"({"all":{"_0":{"notch":{}}}})")},
        {text(separate), text(separate)},
        {text(R"({"all":{"_0":{"classic":{}}}})"), text(R"({"all":{"_0":{"classic":{}}}})")},
        {text("garbage"), text("garbage")},
        {std::nullopt, std::nullopt},
    };
    for (const auto &[stored, expected] : cases) {
        if (stored)
            domain().setValue(name, *stored);
        else
            domain().removeValue(name);
        migrateNowPlayingTheme();
        EXPECT_EQ(domain().persistentValue(name), expected)
            << (stored ? stored->toString().toStdString() : "nothing stored");
    }
}

TEST(NowPlayingChangesNotice, OkOnlyClosesAndTheSecondButtonOpensThePreviousRelease)
{
    const WarningAlert alert = nowPlayingChangesAlert();
    EXPECT_EQ(alert.messageText, "IMPORTANT CHANGES");
    EXPECT_TRUE(alert.informativeText.startsWith("With macOS 15.4, Apple removed some APIs"));
    EXPECT_TRUE(alert.informativeText.contains("(Apple Music and Spotify).\n\nI'm very sorry"));
    EXPECT_EQ(alert.buttons, (QStringList{"OK", "Download Previous Orvane Version"}));
    EXPECT_TRUE(previousReleaseDownloadAddress().isValid());
    EXPECT_EQ(previousReleaseDownloadAddress().scheme(), "https");

    // The number is the index of the pressed button in alert.buttons: 0 is OK, 1 is the download
    // button.
    for (int chosen : {0, 1}) {
        std::vector<QUrl> opened;
        int shown = 0;
        // The runners stand in for the real dialog and browser. They capture this pass's locals by
        // reference, so each pass installs new ones before it shows the notice.
        setNoticeRunners(
            [&](const WarningAlert &a) {
                ++shown;
                EXPECT_EQ(a.buttons, alert.buttons);
                return chosen;
            },
            [&](const QUrl &url) { opened.push_back(url); });
        showNowPlayingChangesNotice();
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(opened, chosen == 1 ? std::vector<QUrl>{previousReleaseDownloadAddress()} : std::vector<QUrl>{});
    }
    // Replaces the lambdas, whose captured locals ended with the loop, so that nothing run later
    // in this process can call them.
    setNoticeRunners({}, {});
}
