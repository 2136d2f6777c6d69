/*
 * Checks that a brightness object made of two in-memory backends sends each display's request to
 * the backend that can change it, and passes on the changes of both.
 */
#include "Platform/ScreenBrightness/DesktopScreenBrightness.h"
#include "Platform/ScreenBrightness/tests/InMemoryScreenBrightness.h"

#include "TestSupport/StreamRecorder.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

TEST(DesktopScreenBrightness, EachDisplayGoesToTheBackendThatCanChangeIt)
{
    auto panel = std::make_unique<InMemoryScreenBrightness>();
    auto monitors = std::make_unique<InMemoryScreenBrightness>();
    panel->addDisplay(1, 0.5f);
    panel->addDisplay(2, 0.1f, false); // the panel layer knows it, but can't change it
    monitors->addDisplay(2, 0.4f);
    // Taken before the moves below, which leave both unique_ptrs null; desktop then owns the
    // backends, so these pointers hold only while it lives.
    InMemoryScreenBrightness *panelSide = panel.get(), *monitorSide = monitors.get();
    DesktopScreenBrightness desktop(std::move(panel), std::move(monitors));
    Recorder<BrightnessChange> changes;
    auto sub = changes.subscribe(desktop.changes());

    EXPECT_TRUE(desktop.changeBrightness(1, 0.25f));
    EXPECT_TRUE(desktop.setBrightness(2, 0.9f));
    EXPECT_FALSE(desktop.canChange(3));
    EXPECT_FALSE(desktop.setBrightness(3, 0.5f));
    EXPECT_EQ(desktop.brightness(3), std::nullopt);
    monitorSide->changeElsewhere(2, 0.3f);

    EXPECT_EQ(desktop.brightness(1), 0.75f);
    EXPECT_EQ(desktop.brightness(2), 0.3f);
    // Only the change of display 1 reached the panel (0.5 + 0.25 = 0.75); the set of display 2
    // went past it.
    EXPECT_EQ(panelSide->requests().size(), 1u);
    EXPECT_EQ(changes.values, (std::vector<BrightnessChange>{{1, 0.75f}, {2, 0.9f}, {2, 0.3f}}));
}
