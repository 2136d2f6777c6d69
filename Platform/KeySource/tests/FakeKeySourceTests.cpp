#include "Platform/KeySource/tests/FakeKeySource.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(FakeKeyDesk, EventsOutsideTheRunningMaskReachTheDesktop)
{
    FakeKeyDesk desk;
    auto source = desk.factory()();
    int seen = 0;
    ASSERT_FALSE(source->start({TapMask::mediaKeys, {0}, {}}, [&](const KeySourceEvent &) {
        ++seen;
        return TapVerdict::swallow;
    }));
    EXPECT_EQ(desk.sendMediaKey(0, true), FakeKeyDesk::Outcome::swallowed);
    EXPECT_EQ(desk.sendKey(144, true), FakeKeyDesk::Outcome::reachedDesktop);
    EXPECT_EQ(seen, 1);
    source->stop();
    EXPECT_EQ(desk.sendMediaKey(0, true), FakeKeyDesk::Outcome::reachedDesktop);
    EXPECT_EQ(desk.reachedDesktop().size(), 2u);
    EXPECT_EQ(desk.startCount(), 1);
    EXPECT_EQ(desk.stopCount(), 1);
}

TEST(FakeKeyDesk, AFailedStartLeavesNothingRunning)
{
    FakeKeyDesk desk;
    desk.failNextStart(KeySourceFailure::refused);
    auto source = desk.factory()();
    EXPECT_EQ(source->start({}, [](const KeySourceEvent &) { return TapVerdict::swallow; }), KeySourceFailure::refused);
    EXPECT_FALSE(desk.isRunning());
    EXPECT_FALSE(source->start({}, [](const KeySourceEvent &) { return TapVerdict::swallow; }));
    EXPECT_TRUE(desk.isRunning());
}
