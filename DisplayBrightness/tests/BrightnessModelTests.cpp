/*
 * Drives a BrightnessModel with key presses, outside apps' reports, the system's change notices
 * and drags, and checks both what it asks of the displays and what it then shows. The fixture's
 * takeRequests returns what was asked since its previous call, so a test calls it once beforehand
 * to discard earlier requests. Change notices from the brightness layer wait for the event loop,
 * hence test::drainEvents before their effect is read; key presses, drags and outside apps'
 * reports are checked right after the call. Timers run on a test clock that is advanced by hand.
 */
#include "DisplayBrightness/tests/BrightnessModelFixture.h"

#include "Loggable/tests/MemoryLogSink.h"

#include <limits>
#include <thread>

using namespace orvane;
using test::BrightnessModelTest;
using Request = InMemoryScreenBrightness::Request;

namespace {
constexpr quint8 shift = KeyModifiers::shift, alt = KeyModifiers::alt, super = KeyModifiers::super;
constexpr float inf = std::numeric_limits<float>::infinity();
// Both steps are powers of two (0.0625 and 0.015625), which a float holds exactly, so the requests
// can be compared with == rather than within a tolerance.
constexpr float regular = 1.0f / 16, fine = 1.0f / 64;
const MediaKey upKey = MediaKey::brightnessUp, downKey = MediaKey::brightnessDown;
} // namespace

TEST_F(BrightnessModelTest, AKeyChangesTheDisplayByTheStepItsExactModifierSetChooses)
{
    // The change asked for is not cut to the range, while the value read back is: from 0.97 a
    // press up asks for 0.0625, which would make 1.0325, and reads back 1.0. To jump to an end,
    // the model asks for an infinite change and relies on the same cut.
    struct Case {
        const char *what;
        // Absent flags and a 0 are different inputs that must both choose the regular step.
        std::optional<quint8> modifiers;
        MediaKey key;
        float from;
        float change; // asked of the display
        float value; // read back
        // True when the level was already at the end before the press. Reaching the end with this
        // press does not count: 0.97 up to 1.0 gives false, 1.0 pressed up gives true.
        bool overshoot;
    };
    const std::vector<Case> cases = {
        {"no flags at all", std::nullopt, upKey, 0.5f, regular, 0.5625f, false},
        {"no modifier (Control made a backlight key)", 0, downKey, 0.5f, -regular, 0.4375f, false},
        {"Shift + Alt: fine", shift | alt, upKey, 0.5f, fine, 0.5f + fine, false},
        {"Shift + Super: to the top", shift | super, upKey, 0.3f, inf, 1.0f, false},
        {"Shift + Super: to the bottom", shift | super, downKey, 0.3f, -inf, 0.0f, false},
        {"Shift alone", shift, upKey, 0.5f, regular, 0.5625f, false},
        {"Super alone", super, upKey, 0.5f, regular, 0.5625f, false},
        {"Shift + Alt + Super", shift | alt | super, upKey, 0.5f, regular, 0.5625f, false},
        {"up at the top", std::nullopt, upKey, 1.0f, regular, 1.0f, true},
        {"down at the bottom", std::nullopt, downKey, 0.0f, -regular, 0.0f, true},
        {"down to the bottom", std::nullopt, downKey, 0.03f, -regular, 0.0f, false},
        {"up to the top", std::nullopt, upKey, 0.97f, regular, 1.0f, false},
    };
    for (const auto &c : cases) {
        // The level is set before the model is made, so the model starts from it. Each case gets a
        // new model, as a leftover overshoot or a HUD still showing would spoil the checks below.
        brightness.changeElsewhere(1, c.from);
        auto model = makeModel();
        takeRequests();
        model->handleMediaKey(down(c.key, c.modifiers));
        EXPECT_EQ(takeRequests(), (std::vector<Request>{{1, Request::change, c.change}})) << c.what;
        EXPECT_FLOAT_EQ(model->value(), c.value) << c.what;
        EXPECT_EQ(model->overshoot(), c.overshoot) << c.what;
        EXPECT_TRUE(model->visible()) << c.what;
        EXPECT_TRUE(opener.opened.empty()) << c.what;
    }
}

// Only the release clears the overshoot: a press in the middle of the range
// leaves it as it was.
TEST_F(BrightnessModelTest, APressInTheMiddleOfTheRangeLeavesTheOvershootAsItWas)
{
    // At 1.0 a press up cannot move the level, which is what sets the overshoot.
    brightness.changeElsewhere(1, 1.0f);
    auto model = makeModel();
    model->handleMediaKey(down(upKey));
    EXPECT_TRUE(model->overshoot());
    // Back in the middle, the press down goes from 0.5 to 0.4375 and touches neither end, so it
    // gives no reason to set the flag again; what is seen afterwards is the old one.
    brightness.changeElsewhere(1, 0.5f);
    model->handleMediaKey(down(downKey));
    EXPECT_TRUE(model->overshoot());
    model->handleMediaKey(up(downKey));
    EXPECT_FALSE(model->overshoot());
}

TEST_F(BrightnessModelTest, AScreenThatCannotChangeStepsTheFirstDisplayThatCan)
{
    // Display 2 is the one the fixture adds as unable to change, so this model has to reach past
    // its own screen to display 1.
    screens.setMain(2);
    auto external = makeModel(2);
    EXPECT_EQ(external->value(), 0.0f) << "a display that can't change has no level";
    external->handleMediaKey(down(upKey));
    EXPECT_EQ(takeRequests(), (std::vector<Request>{{1, Request::change, regular}}));
    // The value is read back from the display that was stepped, not from the model's own screen:
    // 0.5 + 0.0625.
    EXPECT_FLOAT_EQ(external->value(), 0.5625f) << "the panel's level";

    // Nothing can change: nothing happens, nothing shows; the release still does.
    brightness.removeDisplay(1);
    // With display 1 gone, just display 2 is left, which can't change. A new model is made because
    // the first one has already been shown by its key press.
    auto model = makeModel(2);
    model->handleMediaKey(down(upKey, alt));
    model->handleMediaKey(down(upKey));
    EXPECT_TRUE(takeRequests().empty());
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_FALSE(model->visible());
    model->handleMediaKey(up(upKey));
    EXPECT_TRUE(model->visible());
}

// The source setting decides what the model follows; only one source at a
// time, so nothing is handled twice. Lunar and BetterDisplay stand in for
// the system while they run; the system's changes show while they don't.
TEST_F(BrightnessModelTest, TheSourceSettingSwitchesWhatTheModelFollows)
{
    // The last three flags tell whose report of 0.25 must reach the model. At most one of them is
    // true in a row, which is how the table states that nothing is followed twice.
    struct Case {
        ExternalSourceSupport source;
        const char *running; // bundle id, or none
        bool keys, systemShows, lunarShows, betterDisplayShows;
    };
    const QString lunarId = LunarSupport::bundleIdentifier(), betterDisplayId = BetterDisplaySupport::bundleIdentifier();
    // The order of the rows matters: one model goes through them all, and the unknown name at the
    // end is expected to behave like BetterDisplay because the row before selected it.
    const std::vector<Case> cases = {
        {ExternalSourceSupport::orvane(), nullptr, true, false, false, false},
        {ExternalSourceSupport::system(), nullptr, false, true, false, false},
        {ExternalSourceSupport::lunar(), nullptr, false, true, false, false},
        {ExternalSourceSupport::lunar(), "fyi.lunar.Lunar", false, false, true, false},
        {ExternalSourceSupport::betterDisplay(), nullptr, false, true, false, false},
        {ExternalSourceSupport::betterDisplay(), "pro.betterdisplay.BetterDisplay", false, false, false, true},
        {{"Somebody"}, "pro.betterdisplay.BetterDisplay", false, false, false, true}, // the last source stays
    };
    auto model = makeModel();
    for (const auto &c : cases) {
        const std::string what = c.source.name.toStdString() + (c.running ? " running" : "");
        // Both apps are quit first, so that an app started for the previous row can't stand in for
        // the system in this one.
        workspace.quit(lunarId);
        workspace.quit(betterDisplayId);
        if (c.running)
            workspace.start(c.running);
        Keys::hideNativeHUDsForBrightness().set(c.source);
        EXPECT_EQ(desk.isRunning(), c.keys) << what;

        // Sets the value to 0.5 before sending, so that a 0.25 afterwards must come from this
        // report. Without the reset the second probe would pass on the 0.25 left by the first. As
        // 0.25 is exact in float and double, == is enough.
        const auto shows = [&](auto send) {
            model->show(Duration::zero());
            model->setValue(0.5f);
            send();
            test::drainEvents();
            return model->visible() && model->value() == 0.25f;
        };
        EXPECT_EQ(shows([&] { brightness.changeElsewhere(1, 0.25f); }), c.systemShows) << what;
        EXPECT_EQ(shows([&] { lunar.send({1, LunarCommand::Brightness{0.25}}); }), c.lunarShows) << what;
        EXPECT_EQ(shows([&] {
                      betterDisplay.send({1, BetterDisplaySupport::Command::combinedBrightness(0.25)});
                  }),
                  c.betterDisplayShows)
            << what;
    }
}

TEST_F(BrightnessModelTest, SwitchingAwayAndBackHandlesEachKeyOnce)
{
    auto model = makeModel();
    Keys::hideNativeHUDsForBrightness().set(ExternalSourceSupport::system());
    Keys::hideNativeHUDsForBrightness().set(ExternalSourceSupport::orvane());
    Keys::hideNativeHUDsForBrightness().set(ExternalSourceSupport::orvane()); // said again
    // The key goes in through the desktop's key watch, not through handleMediaKey, so a listener
    // left over from an earlier switch would show up as a second request.
    desk.sendMediaKey(brightnessUpKey, true);
    test::drainEvents();
    EXPECT_EQ(takeRequests(), (std::vector<Request>{{1, Request::change, regular}}));
    // One step from 0.5; a key handled twice would have given 0.625.
    EXPECT_FLOAT_EQ(brightness.brightness(1).value_or(0), 0.5625f);
    // The key holds the HUD up with no timer: our own change did not come
    // back through a system listener left running (which would start one).
    clock.clock.advance(1.31);
    // The next test shows that after the same 1.31 a HUD raised by a system change has gone.
    EXPECT_TRUE(model->visible());
}

TEST_F(BrightnessModelTest, UnderSystemAChangeShowsOnlyWhereItsDisplayChanged)
{
    Keys::hideNativeHUDsForBrightness().set(ExternalSourceSupport::system());
    // Adds display 2 again, this time able to change, since the fixture adds it as one that can't.
    brightness.addDisplay(2, 0.8f);
    screens.setMain(1);
    auto one = makeModel(1);
    auto two = makeModel(2);
    brightness.changeElsewhere(2, 0.4f);
    test::drainEvents();
    EXPECT_FALSE(one->visible());
    // Each model takes up the notices of its own display, so this one keeps display 1's level.
    EXPECT_EQ(one->value(), 0.5f);
    EXPECT_TRUE(two->visible()) << "not the preferred screen, yet its display changed";
    EXPECT_EQ(two->value(), 0.4f);
    // No key is held here, so the HUD goes by its timer.
    clock.clock.advance(1.31);
    EXPECT_FALSE(two->visible());
}

// The brightness layer may announce changes from a thread of its own (a
// DDC worker, a driver's callback): they wait for the main thread in a
// buffer that keeps the newest 100.
TEST_F(BrightnessModelTest, ABurstOfChangeNoticesFromAnotherThreadKeepsTheNewest100)
{
    // Displays in memory whose notices come from the thread that calls notify.
    struct ThreadedNotices final : ScreenBrightness {
        // Levels and requests are passed on to the displays in memory unchanged; changes() is what
        // differs.
        bool canChange(DisplayID d) const override { return displays.canChange(d); }
        std::optional<float> brightness(DisplayID d) const override { return displays.brightness(d); }
        bool setBrightness(DisplayID d, float level) override { return displays.setBrightness(d, level); }
        bool changeBrightness(DisplayID d, float delta) override { return displays.changeBrightness(d, delta); }
        Stream<BrightnessChange> changes() const override
        {
            // There is one slot for a listener: a second subscription would replace the first, and
            // cancelling either one empties it. A test must therefore cancel one before it starts
            // another.
            return Stream<BrightnessChange>([this](Stream<BrightnessChange>::ValueFn onValue, auto) {
                notify = onValue;
                return Subscription([this] { notify = nullptr; });
            });
        }
        InMemoryScreenBrightness displays;
        // Mutable because changes() is const yet has to store the listener.
        mutable Stream<BrightnessChange>::ValueFn notify;
    } notices;
    notices.displays.addDisplay(1, 0.5f);
    // The other services stay the fixture's; just the brightness layer is exchanged, and it has to
    // outlive the model made from it.
    auto s = services();
    s.brightness = &notices;
    BrightnessModel model(1, false, s);

    test::Recorder<BrightnessModel::LevelChange> seen;
    auto sub = seen.subscribe(model.brightnessChanges(1));
    // The notices below are sent by calling notify directly, so going on without a listener would
    // make no sense.
    ASSERT_TRUE(notices.notify);
    std::thread driver([&] {
        for (int i = 1; i <= 1000; ++i)
            notices.notify({1, float(i) / 1000});
    });
    // Joining before the event loop runs means that all 1000 notices are already waiting, which
    // makes the number dropped predictable.
    driver.join();
    EXPECT_TRUE(seen.values.empty()) << "nothing reaches the model off the main thread";
    test::drainEvents();
    ASSERT_EQ(seen.values.size(), BrightnessModel::changeBufferLimit);
    // Of 1000 notices the first 900 are dropped, so index 0 holds 901 / 1000 = 0.901 and index 99
    // holds 1.0. The expected value is worked out in float and then widened, as the sent one was,
    // so the two compare equal exactly.
    for (size_t i = 0; i < seen.values.size(); ++i)
        EXPECT_EQ(seen.values[i], (BrightnessModel::LevelChange{double(float(901 + i) / 1000), 1})) << i;

    // The model's own listener under "System" shows the newest.
    sub.cancel();
    // Selecting "System" makes the model subscribe for itself. It comes after the cancel because
    // cancelling later would have emptied the slot the model now uses.
    Keys::hideNativeHUDsForBrightness().set(ExternalSourceSupport::system());
    std::thread again([&] {
        for (int i = 1; i <= 1000; ++i)
            notices.notify({1, float(i) / 1000});
    });
    again.join();
    test::drainEvents();
    // The last notice sent was 1000 / 1000. Had the buffer kept the oldest instead, this would be
    // 0.1.
    EXPECT_EQ(model.value(), 1.0f);
    EXPECT_TRUE(model.visible());
}

TEST_F(BrightnessModelTest, AFailedReadKeepsTheLastGoodValueAndIsLogged)
{
    auto log = std::make_shared<MemoryLogSink>();
    Logger::setSink(log);
    auto model = makeModel();
    // The display still takes changes and just can't be read, so both presses below do move it:
    // 0.5, 0.5625, 0.625.
    brightness.setReadable(1, false);
    model->handleMediaKey(down(upKey));
    model->handleMediaKey(down(upKey));
    EXPECT_EQ(model->value(), 0.5f) << "not 0";
    int logged = 0;
    for (const auto &e : log->entries())
        logged += e.message.startsWith("Could not read the brightness of display 1");
    EXPECT_EQ(logged, 1) << "once, not on every press";
    brightness.setReadable(1, true);
    model->handleMediaKey(down(upKey));
    // The third press starts from the display's real 0.625, not from the 0.5 the model still
    // showed: 0.625 + 0.0625 = 0.6875.
    EXPECT_FLOAT_EQ(model->value(), 0.6875f);
    // The sink is set for the whole process, so it is taken out again for the tests that follow.
    Logger::setSink(nullptr);
}

TEST_F(BrightnessModelTest, LunarsDisplayNumbersAreComparedWholeAndItsLevelsPassUnscaled)
{
    workspace.start(LunarSupport::bundleIdentifier());
    Keys::hideNativeHUDsForBrightness().set(ExternalSourceSupport::lunar());
    auto model = makeModel(1);
    // The number is 2^32 + 1, so cutting it to 32 bits would make it 1 and show another display's
    // level here.
    lunar.send({0x100000001, LunarCommand::Brightness{0.9}}); // display 1 in its low 32 bits only
    EXPECT_FALSE(model->visible());
    // 1e300 is finite as a double but too large for a float, so a check for infinity made before
    // narrowing would not be enough.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300})
        lunar.send({1, LunarCommand::Brightness{bad}});
    lunar.send({1, LunarCommand::Contrast{0.1}});
    lunar.send({1, LunarCommand::Volume{0.1}});
    EXPECT_EQ(model->value(), 0.5f);
    // A valid report after the bad ones shows that they were passed over one by one and did not
    // end the following.
    lunar.send({1, LunarCommand::Brightness{0.7}});
    EXPECT_FLOAT_EQ(model->value(), 0.7f);
    EXPECT_TRUE(model->visible());
    EXPECT_TRUE(model->valueFromOutsideApp());
    clock.clock.advance(1.31);
    EXPECT_FALSE(model->visible());
    EXPECT_TRUE(takeRequests().empty()) << "Lunar's levels are never written";
}

TEST_F(BrightnessModelTest, BetterDisplaysSymbolShowsForItsOtherControlsUntilItsReportsStop)
{
    using Command = BetterDisplaySupport::Command;
    workspace.start(BetterDisplaySupport::bundleIdentifier());
    Keys::hideNativeHUDsForBrightness().set(ExternalSourceSupport::betterDisplay());
    auto model = makeModel(1);
    // Neither report concerns this model: the first is for another display, the second is a
    // volume.
    betterDisplay.send({2, Command::hardwareBrightness(0.9)});
    betterDisplay.send({1, Command::volume(0.9)});
    EXPECT_EQ(model->value(), 0.5f);

    betterDisplay.send({1, Command::other(std::nullopt, "circle.lefthalf.filled")});
    EXPECT_EQ(model->customImage(), QString("circle.lefthalf.filled"));
    EXPECT_EQ(model->value(), 0.0f) << "no level: 0";
    // A plain brightness report carries no symbol, so it takes the earlier one away as well as
    // setting the level.
    betterDisplay.send({1, Command::softwareBrightness(0.3)});
    EXPECT_EQ(model->customImage(), std::nullopt);
    EXPECT_FLOAT_EQ(model->value(), 0.3f);

    // BetterDisplay quits: the symbol goes with its reports.
    betterDisplay.send({1, Command::other(0.6, "circle.lefthalf.filled")});
    // Without a symbol at this point the check after the quit would pass without proving anything.
    ASSERT_TRUE(model->customImage());
    workspace.quit(BetterDisplaySupport::bundleIdentifier());
    EXPECT_EQ(model->customImage(), std::nullopt);

    // Its stream ends: likewise.
    workspace.start(BetterDisplaySupport::bundleIdentifier());
    betterDisplay.send({1, Command::other(0.6, "circle.lefthalf.filled")});
    ASSERT_TRUE(model->customImage());
    // The app still counts as running here, so it is the end of the stream alone that clears the
    // symbol.
    betterDisplay.finish();
    EXPECT_EQ(model->customImage(), std::nullopt);
}

TEST_F(BrightnessModelTest, ADragMovesThisScreensDisplayByTheDifference)
{
    brightness.changeElsewhere(1, 0.3f);
    auto model = makeModel(1);
    takeRequests();
    // The drag is sent as the difference from the shown level, 0.5 - 0.3 = 0.2, and not as a
    // target level.
    model->dragTo(0.5f);
    model->dragTo(0.5f); // the value it has: a change of 0
    const auto requests = takeRequests();
    ASSERT_EQ(requests.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(requests[i].display, 1u);
        EXPECT_EQ(requests[i].kind, Request::change);
        // The difference of two floats carries a rounding error, hence a tolerance here where the
        // key tests compare exactly.
        EXPECT_NEAR(requests[i].value, i == 0 ? 0.2f : 0.0f, 1e-6);
    }
    EXPECT_FLOAT_EQ(model->value(), 0.5f);
    EXPECT_FALSE(model->visible()) << "a drag neither shows nor hides";
}

// A drag would apply the shown level as a change: with an outside app's
// level, or on a screen that can't change, that is the wrong display or the
// wrong scale.
TEST_F(BrightnessModelTest, ADragIsIgnoredOnAnOutsideAppsLevelOrAScreenThatCannotChange)
{
    auto external = makeModel(2);
    external->dragTo(0.9f);
    EXPECT_TRUE(takeRequests().empty());

    workspace.start(LunarSupport::bundleIdentifier());
    Keys::hideNativeHUDsForBrightness().set(ExternalSourceSupport::lunar());
    auto model = makeModel(1);
    lunar.send({1, LunarCommand::Brightness{0.7}});
    // Discards earlier requests, so that an empty list below speaks for the drag alone.
    takeRequests();
    model->dragTo(0.9f);
    EXPECT_TRUE(takeRequests().empty());
    EXPECT_FLOAT_EQ(model->value(), 0.7f);

    // Once the level is the display's own again, drags apply.
    workspace.quit(LunarSupport::bundleIdentifier());
    // With Lunar gone the system's changes are followed again, and this notice replaces Lunar's
    // 0.7 with the display's own 0.4.
    brightness.changeElsewhere(1, 0.4f);
    test::drainEvents();
    // None of these gives a usable difference, and an infinite change would send the display to
    // one of its ends, as Shift + Super does.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), inf, -inf})
        model->dragTo(bad);
    EXPECT_TRUE(takeRequests().empty());
    model->dragTo(0.9f);
    EXPECT_EQ(takeRequests().size(), 1u);
    EXPECT_FLOAT_EQ(model->value(), 0.9f);
}

TEST_F(BrightnessModelTest, TheModelStopsListeningWhenItGoes)
{
    Keys::hideNativeHUDsForBrightness().set(ExternalSourceSupport::system());
    auto model = makeModel();
    // Captures just the destruction, so the text must match in full and nothing else may be
    // printed meanwhile.
    testing::internal::CaptureStdout();
    model.reset();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Terminate event listener for display 1\n");
    // A listener that outlived the model would now be called for an object that no longer exists.
    brightness.changeElsewhere(1, 0.2f);
    test::drainEvents();
    // Likewise for the settings: a model still listening to them would take the keys on this
    // switch.
    Keys::hideNativeHUDsForBrightness().set(ExternalSourceSupport::orvane());
    EXPECT_FALSE(desk.isRunning());
}

// Where nothing can change, the brightness keys are left to the desktop; a
// display that becomes able to change takes them then, and gives them back
// when it can't any more.
TEST_F(BrightnessModelTest, TheKeysAreTakenOnlyWhileSomeDisplayCanChange)
{
    // Display 2 can't change from the start, so this leaves no display that can.
    brightness.setCanChange(1, false);
    auto model = makeModel();
    clock.clock.advance(1.0); // the permission is confirmed
    EXPECT_FALSE(desk.isRunning()) << "no display can change";

    brightness.setCanChange(2, true); // the other screen's, say a monitor that answers now
    test::drainEvents();
    ASSERT_TRUE(desk.isRunning());
    EXPECT_EQ(desk.watch()->keys, brightnessUpKey | brightnessDownKey);
    model->handleMediaKey(down(upKey));
    // The model is on screen 1, yet display 2 is stepped, as it is the one able to change.
    EXPECT_EQ(takeRequests(), (std::vector<Request>{{2, Request::change, regular}}));

    brightness.setCanChange(2, false);
    test::drainEvents();
    EXPECT_FALSE(desk.isRunning()) << "given back";

    Keys::hideNativeHUDsForBrightness().set(ExternalSourceSupport::system());
    // A display can change again, so the source is the one reason left for not taking the keys.
    brightness.setCanChange(1, true);
    test::drainEvents();
    EXPECT_FALSE(desk.isRunning()) << "the system's source never takes the keys";
}
