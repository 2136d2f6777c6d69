/*
 * Drives PermissionsManager with a hand-moved clock and fakes for the desktop's trust answer and
 * the settings opener. A trust change is not visible at once: it is read again after a delay of
 * 0.1 seconds and then published to subscribers.
 */
#include "OrvaneCore/PermissionsManager.h"

#include "Async/tests/ManualClock.h"
#include "Platform/Accessibility/tests/FakeAccessibilityTrust.h"
#include "Platform/SettingsOpener/tests/FakeSettingsOpener.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(PermissionsManager, RechecksATenthOfASecondAfterEveryNoticeAndRepublishes)
{
    ManualClock clock;
    FakeAccessibilityTrust trust(false);
    FakeSettingsOpener opener;
    PermissionsManager permissions(trust, opener, clock);
    EXPECT_FALSE(permissions.accessiblityGranted().get());
    std::vector<bool> published;
    auto sub = permissions.accessiblityGranted().changes().subscribe([&](bool v) { published.push_back(v); });

    trust.setTrusted(true);
    // At 0.09 seconds the old answer still stands; the next 0.01 completes the delay.
    clock.advance(0.09);
    EXPECT_FALSE(permissions.accessiblityGranted().get());
    clock.advance(0.01);
    EXPECT_TRUE(permissions.accessiblityGranted().get());

    trust.sendNotice(); // an unrelated change: the same answer again
    clock.advance(0.1);
    // The second true is published although nothing changed, so subscribers must cope with
    // repeats.
    EXPECT_EQ(published, (std::vector<bool>{true, true}));
}

TEST(PermissionsManager, PromptingAsksTheDesktopAndTheSettingsPaneOpens)
{
    ManualClock clock;
    FakeAccessibilityTrust trust(true);
    FakeSettingsOpener opener;
    PermissionsManager permissions(trust, opener, clock);
    // Passing true asks the desktop to prompt, here exactly once.
    permissions.checkAccessibility(true);
    EXPECT_EQ(trust.prompts(), 1);
    EXPECT_TRUE(permissions.accessiblityGranted().get());
    permissions.openAccessibilitySettings();
    EXPECT_EQ(opener.opened, std::vector<SettingsPane>{SettingsPane::accessibility});
}
