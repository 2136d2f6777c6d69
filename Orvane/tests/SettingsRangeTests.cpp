// Every numeric setting reads within the range its settings control offers.
#include "IOSTheme/IOSThemeSettings.h"
#include "Orvane/Settings/AppSettings.h"
#include "OrvaneCore/CoreSettings.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace orvane;

// Writes numbers outside the range straight into the settings store and checks that each typed key
// reads them as the nearer end while the stored number stays as written. Each case pairs a key's
// name, used for writing, with a function that reads through the typed key.
TEST(SettingsRange, EveryNumericKeyReadsAStrayStoredValueAsTheNearerEndOfItsControlsRange)
{
    struct Case {
        const char *key;
        std::function<double()> read;
        double min, max;
    };
    // The f matters: 0.01f widened to double is not 0.01, and the comparison would tell them
    // apart.
    const std::vector<Case> cases = {
        {"regularStepSize", [] { return Keys::regularStepSize().get(); }, 0.01f, 0.1f},
        {"granularStepSize", [] { return Keys::granularStepSize().get(); }, 1.0f / 128, 1.0f / 16},
        {"systemHUDVisibilityDuration", [] { return Keys::systemHUDVisibilityDuration().get(); }, 0.5, 5.0},
        {"compactHUDInset", [] { return Keys::compactHUDInset().get(); }, 0, 100},
        {"iOSThemeShrinkAfter", [] { return Keys::iOSThemeShrinkAfter().get(); }, 0, 10},
        {"iOSThemeHighContrast", [] { return Keys::iOSThemeHighContrast().get(); }, 1, 5},
    };
    test::TempConfigHome home;
    SettingsDomain &defaults = SettingsStore::standard();
    for (const auto &c : cases) {
        // -5 lies below each minimum here and 1000 above each maximum, so one pair serves all
        // cases.
        defaults.setValue(c.key, -5);
        EXPECT_DOUBLE_EQ(c.read(), c.min) << c.key;
        defaults.setValue(c.key, 1000);
        EXPECT_DOUBLE_EQ(c.read(), c.max) << c.key;
        defaults.setValue(c.key, c.max);
        EXPECT_DOUBLE_EQ(c.read(), c.max) << c.key;
        defaults.setValue(c.key, 1000);
        EXPECT_EQ(defaults.persistentValue(c.key), QJsonValue(1000)) << "the file keeps what was written: " << c.key;
    }
}
