/*
 * Sends key commands into a KeyInbox and checks both the outcome the inbox returns and the events
 * the source's callback hears. Commands holds the inbox and the list of heard events, and its
 * started attaches a source that appends to that list. An event has arrived by the time send
 * returns, so the tests compare the list without waiting. The last test runs a fake desk's source
 * beside the command source, and both feed the same list.
 */
#include "Platform/KeySource/CommandKeySource.h"
#include "Platform/KeySource/tests/FakeKeySource.h"

#include <gtest/gtest.h>

using namespace orvane;
using Event = MediaKeySource::Event;
using Outcome = KeyInbox::Outcome;
using Transition = KeyCommand::Transition;

namespace {

constexpr KeyModifiers none{};
constexpr KeyModifiers shiftAlt{KeyModifiers::shift | KeyModifiers::alt};

// The app's inbox with a command source on it, recording what its callback hears.
struct Commands {
    std::shared_ptr<KeyInbox> inbox = std::make_shared<KeyInbox>();
    std::vector<Event> heard;

    std::unique_ptr<MediaKeySource> started(MediaKey keys, std::unique_ptr<MediaKeySource> alongside = nullptr)
    {
        auto source = std::make_unique<CommandKeySource>(inbox, std::move(alongside));
        // The callback captures this, so the Commands object has to outlive the source; the tests
        // declare it first for that. A refused start destroys the source here, together with the
        // one alongside it.
        if (!source->start({keys, false}, [this](const Event &e) { heard.push_back(e); }))
            return nullptr;
        return source;
    }
    Outcome send(MediaKey key, Transition transition = Transition::tap, KeyModifiers modifiers = none)
    {
        return inbox->deliver({key, modifiers, transition});
    }
};

TEST(CommandKeySource, ATapIsAPressThenAReleaseAndAPressOfAHeldKeyRepeats)
{
    Commands c;
    auto source = c.started(MediaKey::volumeUp | MediaKey::mute);
    ASSERT_TRUE(source);
    // Five sends make six events: the tap gives a press and a release, both with its modifiers,
    // and the second press of mute comes out as a repeat.
    EXPECT_EQ(c.send(MediaKey::volumeUp, Transition::tap, shiftAlt), Outcome::taken);
    EXPECT_EQ(c.send(MediaKey::mute, Transition::press), Outcome::taken);
    EXPECT_EQ(c.send(MediaKey::mute, Transition::press), Outcome::taken);
    EXPECT_EQ(c.send(MediaKey::mute, Transition::release), Outcome::taken);
    EXPECT_EQ(c.send(MediaKey::mute, Transition::press), Outcome::taken); // held no more
    EXPECT_EQ(c.heard,
              (std::vector<Event>{
                  {MediaKey::volumeUp, true, false, shiftAlt},
                  {MediaKey::volumeUp, false, false, shiftAlt},
                  {MediaKey::mute, true, false, none},
                  {MediaKey::mute, true, true, none},
                  {MediaKey::mute, false, false, none},
                  {MediaKey::mute, true, false, none},
              }));
}

TEST(CommandKeySource, KeysOutsideTheWatchOrWithNoSourceRunningAreNobodys)
{
    Commands c;
    EXPECT_EQ(c.send(MediaKey::volumeUp), Outcome::nobodyListens);
    auto source = c.started(MediaKey::volumeUp);
    ASSERT_TRUE(source);
    // With a source attached the answer for a foreign key is notWatched; nobodyListens is kept for
    // an inbox without a running source.
    EXPECT_EQ(c.send(MediaKey::brightnessUp), Outcome::notWatched);
    ASSERT_TRUE(source->changeWatch({MediaKey::brightnessUp, false}));
    EXPECT_EQ(c.send(MediaKey::volumeUp), Outcome::notWatched);
    EXPECT_EQ(c.send(MediaKey::brightnessUp, Transition::press), Outcome::taken);
    source->stop();
    EXPECT_EQ(c.send(MediaKey::brightnessUp, Transition::release), Outcome::nobodyListens);
    EXPECT_FALSE(source->changeWatch({MediaKey::volumeUp, false})) << "a stopped source refuses";
    // Stopping with brightnessUp still down makes up no release: the press is the last event
    // heard.
    EXPECT_EQ(c.heard, (std::vector<Event>{{MediaKey::brightnessUp, true, false, none}}));

    // A new source starts with no key held, and one dropped without stop lets go.
    auto next = c.started(MediaKey::brightnessUp);
    EXPECT_EQ(c.send(MediaKey::brightnessUp, Transition::press), Outcome::taken);
    // The first source never heard a release of this key, so held state carried over from it would
    // show up here as a repeat.
    EXPECT_FALSE(c.heard.back().repeat);
    next.reset();
    EXPECT_EQ(c.send(MediaKey::brightnessUp), Outcome::nobodyListens);
}

TEST(CommandKeySource, ASourceAlongsideDecidesTheStartAndStillDeliversItsKeys)
{
    FakeKeyDesk desk;
    Commands c;
    desk.failNextStart();
    EXPECT_EQ(c.started(MediaKey::volumeUp, desk.factory()()), nullptr);
    EXPECT_EQ(c.send(MediaKey::volumeUp), Outcome::nobodyListens) << "a refused start attaches nothing";

    auto source = c.started(MediaKey::volumeUp, desk.factory()());
    ASSERT_TRUE(source);
    // The press comes from the desk and the release from the inbox, yet the callback hears them as
    // one sequence.
    EXPECT_EQ(desk.sendMediaKey(MediaKey::volumeUp, true), FakeKeyDesk::Outcome::swallowed);
    EXPECT_EQ(c.send(MediaKey::volumeUp, Transition::release), Outcome::taken);
    desk.failNextChange();
    EXPECT_FALSE(source->changeWatch({MediaKey::mute, false}));
    EXPECT_EQ(c.send(MediaKey::mute), Outcome::notWatched) << "the old watch stays";
    // The failure was used up by the first attempt, so the same change now succeeds and reaches
    // the source alongside too.
    ASSERT_TRUE(source->changeWatch({MediaKey::mute, false}));
    EXPECT_EQ(desk.watch(), (MediaKeyWatch{MediaKey::mute, false}));
    source->stop();
    EXPECT_FALSE(desk.isRunning());
    EXPECT_EQ(c.heard,
              (std::vector<Event>{{MediaKey::volumeUp, true, false, none}, {MediaKey::volumeUp, false, false, none}}));
}

} // namespace
