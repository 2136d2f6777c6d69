/*
 * Checks the settings keys from two sides: typed values go through the `Keys` accessors, while raw
 * JSON goes through the `defaults` domain. Crossing the two, writing one way and reading the
 * other, pins the stored form itself, which a plain set followed by get would not reveal. The
 * tests cover which defaults get registered, what unreadable stored data turns into, and which
 * JSON a typed write leaves behind. The fixture's temporary config home comes first, so that
 * settings written by a test have somewhere of their own to go.
 */
#include "OrvaneCore/CoreSettings.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {
struct CoreSettingsTest : ::testing::Test {
    // Members initialise in declaration order, so the temporary home is in place before the
    // reference to the standard domain is taken. Keep it first.
    test::TempConfigHome home;
    SettingsDomain &defaults = SettingsStore::standard();
};

struct KeyCase {
    QString name;
    // Empty means that a lookup finds nothing at all, as for `lastInstalledVersion`, which is
    // different from a registered JSON null.
    std::optional<QJsonValue> registered; // stored form of the default
    std::function<void()> touch; // makes the key
};
} // namespace

TEST_F(CoreSettingsTest, EveryCoreKeyRegistersTheStoredFormOfItsDefault)
{
    // Cases with a name, such as `blurGrow`, and structs are stored as JSON text inside a string,
    // not as JSON objects. Numbers and booleans are stored directly, for example 1/64 as 0.015625.
    const std::vector<KeyCase> cases = {
        {"popupTransition", QJsonValue(R"({"blurGrow":{}})"), [] { Keys::popupTransition(); }},
        {"granularStepSize", QJsonValue(0.015625), [] { Keys::granularStepSize(); }},
        {"regularStepSize", QJsonValue(0.0625), [] { Keys::regularStepSize(); }},
        {"reduceTranslucency", QJsonValue(false), [] { Keys::reduceTranslucency(); }},
        {"syncedDisplayPosition", QJsonValue("Bottom"), [] { Keys::syncedDisplayPosition(); }},
        {"syncDisplayPosition", QJsonValue(true), [] { Keys::syncDisplayPosition(); }},
        {"hideNativeHUDsForAudio", QJsonValue(R"({"name":"Orvane"})"), [] { Keys::hideNativeHUDsForAudio(); }},
        {"hideNativeHUDsForBrightness", QJsonValue(R"({"name":"Orvane"})"), [] { Keys::hideNativeHUDsForBrightness(); }},
        {"showHUDOnTouchbarScrubbing", QJsonValue(true), [] { Keys::showHUDOnTouchbarScrubbing(); }},
        {"ignoreDock", QJsonValue(false), [] { Keys::ignoreDock(); }},
        {"extendedKeyboardSupport", QJsonValue(true), [] { Keys::extendedKeyboardSupport(); }},
        {"lastInstalledVersion", std::nullopt, [] { Keys::lastInstalledVersion(); }},
        {"nowPlayingAlwaysUseNotchScreen", QJsonValue(false), [] { Keys::nowPlayingAlwaysUseNotchScreen(); }},
        {"liquidGlass", QJsonValue(true), [] { Keys::liquidGlass(); }},
        {"systemHUDVisibilityDuration", QJsonValue(1.3), [] { Keys::systemHUDVisibilityDuration(); }},
        {"showOnScreenBehavior", QJsonValue(0), [] { Keys::showOnScreenBehavior(); }},
    };
    for (const auto &c : cases) {
        // The accessor has to run before the lookup, since calling it is what is expected to
        // register the default.
        c.touch();
        // `value` also sees registered defaults, whereas `persistentValue` sees only what was
        // written, so the pair tells registering from saving.
        EXPECT_EQ(defaults.value(c.name), c.registered) << qPrintable(c.name);
        EXPECT_FALSE(defaults.persistentValue(c.name)) << "defaults are never written: " << qPrintable(c.name);
    }
}

TEST_F(CoreSettingsTest, DefaultsAndUnreadableValues)
{
    EXPECT_EQ(Keys::popupTransition().get(), PopupTransition::blurGrow);
    EXPECT_FLOAT_EQ(Keys::granularStepSize().get(), 1.0f / 64);
    EXPECT_FLOAT_EQ(Keys::regularStepSize().get(), 1.0f / 16);
    EXPECT_DOUBLE_EQ(Keys::systemHUDVisibilityDuration().get(), 1.3);
    EXPECT_EQ(Keys::showOnScreenBehavior().get(), ShowOnScreenBehavior::activeDisplay);
    EXPECT_EQ(Keys::hideNativeHUDsForAudio().get(), ExternalSourceSupport::orvane());
    EXPECT_FALSE(Keys::lastInstalledVersion().get());

    // Each value is unreadable in its own way: an unknown case name, a raw number past the last
    // valid 2, a boolean or a word of the wrong type, and "center" where the stored name is
    // "Center". Reading must give the default each time.
    defaults.setValue("popupTransition", R"({"zoom":{}})");
    defaults.setValue("showOnScreenBehavior", 3);
    defaults.setValue("hideNativeHUDsForAudio", true);
    defaults.setValue("regularStepSize", "big");
    defaults.setValue("syncedDisplayPosition", "center");
    EXPECT_EQ(Keys::popupTransition().get(), PopupTransition::blurGrow);
    EXPECT_EQ(Keys::showOnScreenBehavior().get(), ShowOnScreenBehavior::activeDisplay);
    EXPECT_EQ(Keys::hideNativeHUDsForAudio().get(), ExternalSourceSupport::orvane());
    EXPECT_FLOAT_EQ(Keys::regularStepSize().get(), 1.0f / 16);
    EXPECT_EQ(Keys::syncedDisplayPosition().get(), Alignment::bottom());
}

TEST_F(CoreSettingsTest, StoredFormsOfWrittenValues)
{
    Keys::popupTransition().set(PopupTransition::growFromEdgeFadeOut);
    EXPECT_EQ(defaults.persistentValue("popupTransition"), QJsonValue(R"({"growFromEdgeFadeOut":{}})"));
    Keys::syncedDisplayPosition().set(Alignment::center());
    EXPECT_EQ(defaults.persistentValue("syncedDisplayPosition"), QJsonValue("Center"));
    // The round trip is not an identity: `center()` and `oneQuarterCenter()` share the stored name
    // "Center", and reading that name gives the latter.
    EXPECT_EQ(Keys::syncedDisplayPosition().get(), Alignment::oneQuarterCenter());
    Keys::showOnScreenBehavior().set(ShowOnScreenBehavior::alwaysInternal);
    EXPECT_EQ(defaults.persistentValue("showOnScreenBehavior"), QJsonValue(2));
    Keys::hideNativeHUDsForBrightness().set(ExternalSourceSupport::betterDisplay());
    EXPECT_EQ(defaults.persistentValue("hideNativeHUDsForBrightness"), QJsonValue(R"({"name":"BetterDisplay"})"));
    Keys::systemHUDVisibilityDuration().set(2.5);
    EXPECT_EQ(defaults.persistentValue("systemHUDVisibilityDuration"), QJsonValue(2.5));
}

TEST_F(CoreSettingsTest, HorizontalAlignmentAndEdgeStoredForms)
{
    // The default is deliberately not `leading`, so the reads below can tell a fallback inside the
    // decoder from a fallback to the key's default.
    const Key<HorizontalAlignment> h("testHorizontal", HorizontalAlignment::center);
    const Key<Edge> e("testEdge", Edge::bottom);
    // Out-of-range numbers such as 7 and -3 read as `leading`, not as this key's default `center`.
    // They count as readable here.
    const std::vector<std::pair<QJsonValue, HorizontalAlignment>> reads = {{0, HorizontalAlignment::leading},
                                                                           {1, HorizontalAlignment::center},
                                                                           {2, HorizontalAlignment::trailing},
                                                                           {7, HorizontalAlignment::leading},
                                                                           {-3, HorizontalAlignment::leading}};
    for (const auto &[stored, expected] : reads) {
        defaults.setValue("testHorizontal", stored);
        EXPECT_EQ(h.get(), expected) << stored.toInteger();
    }
    h.set(HorizontalAlignment::trailing);
    EXPECT_EQ(defaults.persistentValue("testHorizontal"), QJsonValue(2));
    e.set(Edge::trailing);
    EXPECT_EQ(defaults.persistentValue("testEdge"), QJsonValue(3));
    // Unlike the horizontal alignment, an edge number past 3 gives `bottom`, the default the key
    // was built with.
    defaults.setValue("testEdge", 4);
    EXPECT_EQ(e.get(), Edge::bottom);
}
