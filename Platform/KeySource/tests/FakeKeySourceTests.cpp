/*
 * Checks the fake desk itself, since other tests rely on its answers: where a typed key goes, how
 * a forced failure behaves, and what is counted and recorded when a watch changes or stops. Each
 * test makes one source through the desk's factory and compares the desk's records with the calls
 * made on it.
 */
#include "Platform/KeySource/tests/FakeKeySource.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {
const MediaKeySource::Callback ignore = [](const MediaKeySource::Event &) {};
}

TEST(FakeKeyDesk, KeysTheRunningSourceDoesNotWatchReachTheDesktop)
{
    FakeKeyDesk desk;
    // The first call returns the factory, the second makes a source, which stays unattached until
    // start.
    auto source = desk.factory()();
    std::vector<MediaKeySource::Event> seen;
    ASSERT_TRUE(source->start({MediaKey::volumeUp | MediaKey::brightnessUp, false},
                              [&](const MediaKeySource::Event &e) { seen.push_back(e); }));
    // Repeat and modifiers are set to other than their defaults, to show that they reach the
    // callback unchanged.
    EXPECT_EQ(desk.sendMediaKey(MediaKey::volumeUp, true, true, KeyModifiers{KeyModifiers::alt}),
              FakeKeyDesk::Outcome::swallowed);
    EXPECT_EQ(desk.sendMediaKey(MediaKey::mute, true), FakeKeyDesk::Outcome::reachedDesktop);
    // Function keys only with their switch.
    EXPECT_EQ(desk.sendFunctionKey(MediaKey::brightnessUp, true), FakeKeyDesk::Outcome::reachedDesktop);
    EXPECT_EQ(seen,
              (std::vector<MediaKeySource::Event>{{MediaKey::volumeUp, true, true, KeyModifiers{KeyModifiers::alt}}}));
    source->stop();
    // The same key was swallowed while the source ran; after stop it goes to the desktop.
    EXPECT_EQ(desk.sendMediaKey(MediaKey::volumeUp, false), FakeKeyDesk::Outcome::reachedDesktop);
    EXPECT_EQ(desk.reachedDesktop(),
              (std::vector<FakeKeyDesk::Typed>{{MediaKey::mute, true, false},
                                               {MediaKey::brightnessUp, true, true},
                                               {MediaKey::volumeUp, false, false}}));
    EXPECT_EQ(desk.startCount(), 1);
    EXPECT_EQ(desk.stopCount(), 1);
}

TEST(FakeKeyDesk, AFailedStartLeavesNothingRunning)
{
    FakeKeyDesk desk;
    desk.failNextStart();
    auto source = desk.factory()();
    EXPECT_FALSE(source->start({}, ignore));
    EXPECT_FALSE(desk.isRunning());
    // The forced failure covers one start only, so the same source can start now.
    EXPECT_TRUE(source->start({}, ignore));
    EXPECT_TRUE(desk.isRunning());
}

TEST(FakeKeyDesk, AChangeOfWatchIsRecordedWithTheKeysThatLeft)
{
    FakeKeyDesk desk;
    auto source = desk.factory()();
    EXPECT_FALSE(source->changeWatch({MediaKey::volumeUp, true})); // not running
    ASSERT_TRUE(source->start({MediaKey::volumeUp | MediaKey::volumeDown, true}, ignore));
    EXPECT_TRUE(source->changeWatch({MediaKey::volumeUp | MediaKey::mute, true}));
    EXPECT_EQ(desk.watch(), (MediaKeyWatch{MediaKey::volumeUp | MediaKey::mute, true}));

    desk.failNextChange();
    EXPECT_FALSE(source->changeWatch({}));
    EXPECT_EQ(desk.watch(), (MediaKeyWatch{MediaKey::volumeUp | MediaKey::mute, true}));
    // Neither the change before start nor the refused one is counted.
    EXPECT_EQ(desk.changeCount(), 1);
    // Only volumeDown was in the old watch and not in the new one; mute, newly added, does not
    // appear.
    EXPECT_EQ(desk.givenBack(), std::vector<MediaKey>{MediaKey::volumeDown});

    source->stop();
    // The stop adds the whole remaining watch as a single set.
    EXPECT_EQ(desk.givenBack(), (std::vector<MediaKey>{MediaKey::volumeDown, MediaKey::volumeUp | MediaKey::mute}));
    EXPECT_EQ(desk.startCount(), 1);
}
