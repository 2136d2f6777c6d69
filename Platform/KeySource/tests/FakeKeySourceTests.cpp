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

TEST(FakeKeyDesk, AChangeOfWatchIsRecordedWithTheKeysThatLeft)
{
    constexpr quint64 mask = TapMask::mediaKeys | TapMask::keyDown | TapMask::keyUp;
    FakeKeyDesk desk;
    auto source = desk.factory()();
    EXPECT_EQ(source->changeWatch({mask, {0}, {}}), KeySourceFailure::refused); // not running
    ASSERT_FALSE(source->start({mask, {0, 1}, {107}}, [](const KeySourceEvent &) { return TapVerdict::swallow; }));
    EXPECT_FALSE(source->changeWatch({mask, {0, 7}, {107, 113}}));
    EXPECT_EQ(desk.watch()->systemKeyTypes, (std::vector<int>{0, 7}));
    EXPECT_EQ(desk.watch()->extendedKeyCodes, (std::vector<int>{107, 113}));

    desk.failNextChange(KeySourceFailure::refused);
    EXPECT_EQ(source->changeWatch({mask, {}, {}}), KeySourceFailure::refused);
    EXPECT_EQ(desk.watch()->systemKeyTypes, (std::vector<int>{0, 7}));
    EXPECT_EQ(desk.changeCount(), 1);
    EXPECT_EQ(desk.givenBackKeyTypes(), std::vector<int>{1});
    EXPECT_TRUE(desk.givenBackKeyCodes().empty());

    source->stop();
    EXPECT_EQ(desk.givenBackKeyTypes(), (std::vector<int>{1, 0, 7}));
    EXPECT_EQ(desk.givenBackKeyCodes(), (std::vector<int>{107, 113}));
    EXPECT_EQ(desk.startCount(), 1);
}
