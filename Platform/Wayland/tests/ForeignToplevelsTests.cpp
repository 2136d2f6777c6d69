// What the headless sway of scripts/test.sh tells about its windows: test
// windows with app ids of their own (orvane-test-window) open, take the
// focus and close.
#include "Platform/Wayland/ForeignToplevels.h"
#include "Platform/Wayland/tests/TestWindowProcess.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;

namespace {

QString swaySocket()
{
    return qEnvironmentVariable("ORVANE_SWAY_WAYLAND_DISPLAY");
}

TEST(ForeignToplevels, TheActivatedWindowsAppIdFollowsTheFocus)
{
    if (swaySocket().isEmpty())
        GTEST_SKIP() << "needs the headless sway that scripts/test.sh starts (ORVANE_SWAY_WAYLAND_DISPLAY)";
    ForeignToplevels toplevels(swaySocket());
    ASSERT_TRUE(toplevels.isOffered()) << toplevels.problem().toStdString();
    std::vector<std::optional<QString>> changes;
    QObject::connect(&toplevels, &ForeignToplevels::activatedChanged,
                     [&](const std::optional<QString> &appId) { changes.push_back(appId); });

    auto first = std::make_unique<test::TestWindowProcess>("org.orvane.FirstWindow");
    EXPECT_TRUE(test::waitUntil([&] { return toplevels.activatedAppId() == "org.orvane.FirstWindow"; }, 10000))
        << toplevels.activatedAppId().value_or("(none)").toStdString();
    // A new window takes the focus, and gives it back when it closes.
    auto second = std::make_unique<test::TestWindowProcess>("org.orvane.SecondWindow");
    EXPECT_TRUE(test::waitUntil([&] { return toplevels.activatedAppId() == "org.orvane.SecondWindow"; }, 10000))
        << toplevels.activatedAppId().value_or("(none)").toStdString();
    second.reset();
    EXPECT_TRUE(test::waitUntil([&] { return toplevels.activatedAppId() == "org.orvane.FirstWindow"; }, 10000))
        << toplevels.activatedAppId().value_or("(none)").toStdString();
    first.reset();
    EXPECT_TRUE(test::waitUntil([&] { return !toplevels.activatedAppId(); }, 10000))
        << toplevels.activatedAppId().value_or("(none)").toStdString();
    // The same, told as it happened, without being asked.
    ASSERT_GE(changes.size(), 4u);
    EXPECT_EQ(changes.front(), QString("org.orvane.FirstWindow"));
    EXPECT_EQ(changes.back(), std::nullopt);
}

// Where there is no such compositor, it says so and knows nothing.
TEST(ForeignToplevels, WithoutACompositorItSaysWhy)
{
    ForeignToplevels toplevels("orvane-no-such-wayland-socket");
    EXPECT_FALSE(toplevels.isOffered());
    EXPECT_TRUE(toplevels.problem().contains("cannot connect")) << toplevels.problem().toStdString();
    EXPECT_EQ(toplevels.activatedAppId(), std::nullopt);
}

} // namespace
