/*
 * Checks the strips at the top of the screens that stand in for a notch: their position, the
 * settings that make them exist, and how they follow changes. The first two tests call the plain
 * functions; the last drives a live object through a fake screen provider and lets events run
 * after each change before looking.
 */
#include "ZaverAzo/NotchHotZone.h"
#include "ZaverAzo/NotchSettings.h"

#include "Platform/Screens/tests/FakeScreenProvider.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {
// The click setting lives with now playing; the zones take whichever key.
ORVANE_DEFINE_KEY(bool, testShowOnClickInNotch, true)
} // namespace

TEST(NotchHotZone, ANominalNotchAtTheTopCentreOfEachScreen)
{
    struct Case {
        QRect screen, zone;
    };
    // The left edge is centred and rounded down: (1920 − 185) / 2 = 867.5 gives 867. The third
    // screen starts at y 1080, so its zone does too.
    const Case cases[] = {
        {QRect(0, 0, 1920, 1080), QRect(867, 0, 185, 12)},
        {QRect(1920, 0, 1280, 1024), QRect(1920 + 547, 0, 185, 12)},
        {QRect(0, 1080, 1366, 768), QRect(590, 1080, 185, 12)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(notchHotZone(c.screen), c.zone) << c.screen.x() << "," << c.screen.y();
}

// With both settings off a zone would only take clicks from what is beneath.
TEST(NotchHotZone, ThereAreZonesOnlyWhileAHoverOrClickSettingIsOn)
{
    const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    struct Case {
        bool hover, click;
        qsizetype zones;
    };
    for (const Case c : {Case{false, false, 0}, Case{true, false, 2}, Case{false, true, 2}, Case{true, true, 2}})
        EXPECT_EQ(notchHotZones(screens, c.hover, c.click).size(), c.zones) << c.hover << c.click;
}

// The zones follow the two settings and the screens as they change.
TEST(NotchHotZone, TheZonesFollowTheSettingsAndTheScreens)
{
    test::TempConfigHome home;
    FakeScreenProvider screens;
    screens.setScreens({FakeScreenProvider::makeScreen(1, QRectF(0, 0, 1920, 1080))});
    // The fake provider has to be in place before the zones are built on the next line.
    ScreenProviderScope scope(screens);
    NotchHotZones zones(testShowOnClickInNotch());
    test::drainEvents();
    EXPECT_EQ(zones.zones(), QList<QRect>({QRect(867, 0, 185, 12)})) << "both settings are on by default";

    Keys::notchShowOnHover().set(false);
    test::drainEvents();
    EXPECT_EQ(zones.zones().size(), 1) << "the click setting still wants it";
    testShowOnClickInNotch().set(false);
    test::drainEvents();
    EXPECT_TRUE(zones.zones().isEmpty());

    testShowOnClickInNotch().set(true);
    // These frames have y pointing up: 56 + 1024 = 1080 puts the second screen's top level with
    // the first one's, hence y 0 for both expected zones.
    screens.setScreens({FakeScreenProvider::makeScreen(1, QRectF(0, 0, 1920, 1080)),
                        FakeScreenProvider::makeScreen(2, QRectF(1920, 56, 1280, 1024))});
    screens.sendChange({2, DisplayChange::add});
    test::drainEvents();
    EXPECT_EQ(zones.zones(), QList<QRect>({QRect(867, 0, 185, 12), QRect(1920 + 547, 0, 185, 12)}));
}
