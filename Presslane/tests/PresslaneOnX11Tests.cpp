/*
 * Plays keys into a real X server through a test keyboard and checks where they end up: with the
 * tap's delegate or in the focused window. A watched key is tried first, then an unwatched one,
 * and last the watched one again after the tap is stopped.
 */
#include "Presslane/Presslane.h"

#include "Platform/KeySource/X11KeySource.h"
#include "Platform/KeySource/tests/X11TestKeyboard.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {
class Recorder : public PresslaneDelegate {
public:
    // Keeps key and direction only, so the comparisons below don't depend on the repeat flag or
    // the modifiers.
    void handle(const MediaKeySource::Event &event) override { seen.emplace_back(event.key, event.pressed); }
    std::vector<std::pair<MediaKey, bool>> seen;
};
} // namespace

TEST(PresslaneOnX11, AWatchedKeyIsReportedAndSwallowedAnUnwatchedKeyReachesTheFocusedWindow)
{
    X11TestKeyboard keyboard;
    if (!keyboard.isConnected())
        GTEST_SKIP() << "no X server: DISPLAY is unset or unreachable";
    ASSERT_TRUE(keyboard.openFocusedWindow());
    Recorder delegate;
    Presslane tap(&delegate, KeyPressMode::keyDownAndUp, MediaKey::volumeUp | MediaKey::volumeDown | MediaKey::mute,
                  true, [] { return std::make_unique<X11KeySource>(); });
    tap.start();

    keyboard.tap(Keysym::volumeUp);
    ASSERT_TRUE(waitUntil([&] { return delegate.seen.size() == 2; }));
    EXPECT_EQ(delegate.seen,
              (std::vector<std::pair<MediaKey, bool>>{{MediaKey::volumeUp, true}, {MediaKey::volumeUp, false}}));

    keyboard.tap(Keysym::play);
    const quint8 play = keyboard.keycode(Keysym::play);
    ASSERT_TRUE(waitUntil([&] { return keyboard.windowKeys().size() == 2; }));
    // Compares the window's whole list, so an earlier volumeUp that had leaked through would show
    // up here too.
    EXPECT_EQ(keyboard.windowKeys(), (std::vector<X11TestKeyboard::WindowKey>{{true, play}, {false, play}}));
    test::drainEvents();
    EXPECT_EQ(delegate.seen.size(), 2u);

    tap.stop();
    keyboard.tap(Keysym::volumeUp); // given back
    EXPECT_TRUE(waitUntil([&] { return keyboard.windowKeys().size() == 4; }));
}
