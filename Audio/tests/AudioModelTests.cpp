/*
 * Drives an AudioModel with key presses, settings and reports from fake sources, and reads the
 * outcome from an in-memory audio system, a recording sound player and a clock moved by hand. A
 * press goes in through handleMediaKey or the key desk, and its writes land on the device; changes
 * made elsewhere travel the other way, from the device or an outside source into the model. The
 * fixture's speakers start at 0.5 with a balance of 0.3, which many expected numbers build on.
 * Settings are shared by all models in a test, and recorded writes and sounds pile up until
 * cleared, so the order of setting, clearing and pressing matters.
 */
#include "Audio/tests/AudioModelFixture.h"

#include "Platform/SoundPlayer/tests/RecordingSoundPlayer.h"

#include <cmath>
#include <limits>

using namespace orvane;
using test::AudioModelTest;
using W = InMemoryAudioSystem::Write;

namespace {
// Flag bits that a row joins with |, so that it names the exact set of keys held down.
constexpr quint8 shift = KeyModifiers::shift, alt = KeyModifiers::alt, super = KeyModifiers::super,
                 control = KeyModifiers::control;
} // namespace

// The whole set of modifiers picks the step, not the presence of one: Shift + Alt gives 0.5 +
// 0.015625, but with Control added the step is 0.0625 again.
TEST_F(AudioModelTest, StartsFromTheDeviceAndStepsByTheExactModifierSet)
{
    struct Case {
        const char *what;
        // Empty means the event carries no flags; 0 means it carries flags with none set. Both
        // must give the regular step.
        std::optional<quint8> modifiers;
        bool soundSetting;
        float from;
        MediaKey key;
        float expected;
        bool sound;
    };
    const float regular = 1.0f / 16, fine = 1.0f / 64;
    const std::vector<Case> cases = {
        {"no flags at all", std::nullopt, false, 0.5f, MediaKey::volumeUp, 0.5f + regular, false},
        {"no modifier", 0, false, 0.5f, MediaKey::volumeDown, 0.5f - regular, false},
        {"sound on", 0, true, 0.5f, MediaKey::volumeUp, 0.5f + regular, true},
        {"Shift + Alt: fine", shift | alt, false, 0.5f, MediaKey::volumeUp, 0.5f + fine, false},
        {"Shift + Alt + Control: regular", shift | alt | control, false, 0.5f, MediaKey::volumeUp, 0.5f + regular, false},
        {"Shift + Super: all the way up", shift | super, false, 0.2f, MediaKey::volumeUp, 1.0f, false},
        {"Shift + Super: all the way down", shift | super, false, 0.7f, MediaKey::volumeDown, 0.0f, false},
        {"Shift inverts the sound (off)", shift, false, 0.5f, MediaKey::volumeUp, 0.5f + regular, true},
        {"Shift inverts the sound (on)", shift, true, 0.5f, MediaKey::volumeUp, 0.5f + regular, false},
        {"Control alone", control, false, 0.5f, MediaKey::volumeUp, 0.5f + regular, false},
    };
    // The device is set before the model is made, because a new model takes its starting value
    // from the device. Sounds are cleared as the player keeps those of earlier rows.
    for (const auto &c : cases) {
        Keys::playSoundWhenAudioChanged().set(c.soundSetting);
        audio.changeVolumeElsewhere(speakers, c.from);
        sounds.events.clear();
        auto model = makeModel();
        EXPECT_FLOAT_EQ(model->value(), c.from) << c.what;
        model->handleMediaKey(down(c.key, c.modifiers));
        EXPECT_FLOAT_EQ(*audio.volume(speakers), c.expected) << c.what;
        EXPECT_FLOAT_EQ(model->value(), c.expected) << c.what;
        EXPECT_TRUE(model->visible()) << c.what;
        // Checked without moving the clock: the sound of a key press starts at once, unlike that
        // of playFeedbackSound, which waits.
        EXPECT_EQ(sounds.played(), c.sound ? std::vector<QUrl>{QUrl("qrc:/Audio/sounds/volume.wav")} : std::vector<QUrl>{})
            << c.what;
    }
}

// One model goes through the whole sequence, so each press starts from the level and mute state
// the one before it left.
TEST_F(AudioModelTest, EndsOfTheRangeOvershootClampAndMute)
{
    auto model = makeModel();
    // Up from the top: stays at 1, pushes against the end.
    audio.changeVolumeElsewhere(speakers, 1.0f);
    model->handleMediaKey(down(MediaKey::volumeUp));
    EXPECT_TRUE(model->overshoot());
    EXPECT_EQ(model->value(), 1.0f);

    // Down from below one step: 0, muted, three notices.
    audio.changeVolumeElsewhere(speakers, 0.03f);
    audio.clearWrites();
    // Reset here so that the notices counted below belong to this one press.
    volumeDidChangeCount = 0;
    model->handleMediaKey(down(MediaKey::volumeDown));
    // 0.03 is less than the step of 0.0625, so the level is cut off at 0. It still moved, and
    // overshoot is only for a press that starts at the end.
    EXPECT_FALSE(model->overshoot());
    EXPECT_EQ(model->value(), 0.0f);
    EXPECT_TRUE(model->disabled());
    EXPECT_EQ(audio.mute(speakers), true);
    EXPECT_EQ(volumeDidChangeCount, 3);

    // Down at 0 while muted: unmuted by the change, then muted again.
    audio.clearWrites();
    model->handleMediaKey(down(MediaKey::volumeDown));
    EXPECT_TRUE(model->overshoot());
    // The order is part of the contract: mute comes off before the level is written, the balance
    // follows the level, and mute goes back on last because the level is still 0.
    EXPECT_EQ(audio.writes(),
              (std::vector<W>{{speakers, W::Property::mute, 0},
                              {speakers, W::Property::volume, 0},
                              {speakers, W::Property::balance, 0.3f},
                              {speakers, W::Property::mute, 1}}));

    // Up while muted unmutes; the balance is written back after the volume.
    audio.clearWrites();
    model->handleMediaKey(down(MediaKey::volumeUp));
    EXPECT_FALSE(model->disabled());
    EXPECT_EQ(audio.mute(speakers), false);
    // The step counts from the 0 the device was left at, so the result is 0 + 0.0625.
    EXPECT_FLOAT_EQ(model->value(), 1.0f / 16);
    EXPECT_EQ(audio.balance(speakers), 0.3f);

    // The mute key toggles.
    model->handleMediaKey(down(MediaKey::mute));
    EXPECT_TRUE(model->disabled());
    EXPECT_EQ(audio.mute(speakers), true);
    model->handleMediaKey(down(MediaKey::mute));
    EXPECT_FALSE(model->disabled());
    EXPECT_EQ(audio.mute(speakers), false);
}

// An output amplified above full (150 %) reads as full: volume up leaves it
// as loud as it is and pushes against the end; volume down steps down from
// full.
TEST_F(AudioModelTest, AnAmplifiedOutputIsFullAndNeverLoweredByVolumeUp)
{
    struct Case {
        const char *what;
        float from;
        MediaKey key;
        std::optional<quint8> modifiers;
        float level; // the device's own level afterwards
        bool overshoot;
    };
    // Stepping down starts from the capped level, so 1.5 goes to 0.9375 and not to 1.4375. In the
    // last row 0.97 + 0.0625 is cut to 1 without overshoot, since the level could still rise.
    const std::vector<Case> cases = {
        {"up from 150 %", 1.5f, MediaKey::volumeUp, std::nullopt, 1.5f, true},
        {"Shift + Super up from 150 %", 1.5f, MediaKey::volumeUp, shift | super, 1.5f, true},
        {"down from 150 %", 1.5f, MediaKey::volumeDown, std::nullopt, 1.0f - 1.0f / 16, false},
        {"up from full", 1.0f, MediaKey::volumeUp, std::nullopt, 1.0f, true},
        {"up to full", 0.97f, MediaKey::volumeUp, std::nullopt, 1.0f, false},
    };
    for (const auto &c : cases) {
        audio.changeVolumeElsewhere(speakers, c.from);
        auto model = makeModel();
        // The model's value is capped at 1 while the device keeps its own 1.5.
        EXPECT_EQ(model->value(), std::min(c.from, 1.0f)) << c.what;
        model->handleMediaKey(down(c.key, c.modifiers));
        EXPECT_FLOAT_EQ(*audio.device(speakers)->volume, c.level) << c.what;
        EXPECT_FLOAT_EQ(model->value(), std::min(c.level, 1.0f)) << c.what;
        EXPECT_EQ(model->overshoot(), c.overshoot) << c.what;
        EXPECT_EQ(audio.balance(speakers), 0.3f) << c.what;
    }
}

TEST_F(AudioModelTest, ADeviceWithoutMuteStillTogglesTheShownMuteState)
{
    InMemoryAudioSystem::Device d;
    // With no mute property there is nothing on the device to write, so the model has to keep the
    // muted state itself.
    d.mute = std::nullopt;
    audio.addDevice(8, d);
    audio.setDefaultOutputDevice(8);
    auto model = makeModel();
    // Clears whatever the setup wrote, so that the empty list below speaks for the mute key alone.
    audio.clearWrites();
    model->handleMediaKey(down(MediaKey::mute));
    EXPECT_TRUE(model->disabled());
    EXPECT_TRUE(model->visible());
    EXPECT_TRUE(audio.writes().empty());
}

// NaN compares false with everything, so a clamp alone could let it through, and an infinity would
// turn into a plausible 0 or 1. All three values must be dropped, without a write or a notice.
TEST_F(AudioModelTest, NumbersThatAreNotFiniteReachNeitherDeviceNorModel)
{
    auto model = makeModel();
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        model->setVolume(bad);
        model->setValue(bad);
    }
    EXPECT_TRUE(audio.writes().empty());
    EXPECT_EQ(volumeDidChangeCount, 0);
    EXPECT_EQ(model->value(), 0.5f);
}

// Exactly one kind of listener is expected at a time: the keys, Lunar, BetterDisplay, or none of
// these under the system source. An unknown name falls back to the keys, but does not follow the
// device even with listening on.
TEST_F(AudioModelTest, TheSourceSettingDecidesWhatTheModelListensTo)
{
    struct Case {
        ExternalSourceSupport source;
        bool listen;
        bool keys, lunarListens, betterDisplayListens, systemShows;
    };
    const std::vector<Case> cases = {
        {ExternalSourceSupport::orvane(), false, true, false, false, false},
        {ExternalSourceSupport::orvane(), true, true, false, false, true},
        {ExternalSourceSupport::system(), true, false, false, false, true},
        {ExternalSourceSupport::lunar(), false, false, true, false, true},
        {ExternalSourceSupport::betterDisplay(), false, false, false, true, true},
        {{"Somebody"}, true, true, false, false, false},
    };
    auto model = makeModel();
    // The same model lives through all rows, so each row also checks that the listener of the row
    // before was let go.
    for (const auto &c : cases) {
        const std::string what = c.source.name.toStdString() + (c.listen ? " listening" : "");
        Keys::hideNativeHUDsForAudio().set(c.source);
        Keys::listenToExternalChanges().set(c.listen);
        EXPECT_EQ(desk.isRunning(), c.keys) << what;
        EXPECT_EQ(lunar.subscriberCount(), c.lunarListens ? 1 : 0) << what;
        EXPECT_EQ(betterDisplay.subscriberCount(), c.betterDisplayListens ? 1 : 0) << what;
        // A showing of zero length is over once the clock moves, so a HUD left up by the previous
        // row cannot pass for a new one.
        model->show(Duration::zero());
        audio.changeVolumeElsewhere(speakers, 0.4f);
        // One millisecond is longer than the half-millisecond throttle, so a notice that was held
        // back has arrived by now.
        clock.clock.advance(0.001);
        EXPECT_EQ(model->visible(), c.systemShows) << what;
        EXPECT_EQ(model->value() == 0.4f, c.systemShows) << what;
        // Puts back the model's value only, so that 0.4 is a change again in the next row. The
        // device stays at 0.4.
        model->setValue(0.5f);
    }
    // Keys reach the model through the key manager.
    Keys::hideNativeHUDsForAudio().set(ExternalSourceSupport::orvane());
    desk.sendMediaKey(soundUp, true);
    // The queued events are run before the level is read.
    test::drainEvents();
    // The device was left at 0.4 by the loop, and one regular step of 0.0625 is added to it.
    EXPECT_FLOAT_EQ(*audio.volume(speakers), 0.4625f);
}

TEST_F(AudioModelTest, ChangesMadeElsewhereShowOnThePreferredScreenSilently)
{
    Keys::listenToExternalChanges().set(true);
    Keys::playSoundWhenAudioChanged().set(true);
    // Two models for two screens share one audio system; only the one on screen 1 may show the
    // change.
    auto active = makeModel(1);
    auto other = makeModel(2);

    audio.changeVolumeElsewhere(speakers, 0.8f);
    EXPECT_EQ(active->value(), 0.8f);
    EXPECT_TRUE(active->visible());
    EXPECT_FALSE(other->visible());
    EXPECT_EQ(volumeDidChangeCount, 1);
    clock.clock.advance(1.31);
    EXPECT_FALSE(active->visible());
    // The sound setting is on, yet nothing plays: a change made elsewhere gets no feedback sound.
    EXPECT_TRUE(sounds.events.empty());

    // A microphone level is not the output's.
    audio.changeVolumeElsewhere(speakers, 0.1f, AudioScope::input);
    // Moves past the throttle, so an unchanged value means the input level was ignored and not
    // merely late.
    clock.clock.advance(0.01);
    EXPECT_EQ(active->value(), 0.8f);

    // With "showHUDOnTouchbarScrubbing" off the value follows, the HUD stays hidden.
    Keys::showHUDOnTouchbarScrubbing().set(false);
    audio.changeMuteElsewhere(speakers, true);
    EXPECT_TRUE(active->disabled());
    EXPECT_FALSE(active->visible());
    // One notice for the volume and one for the mute; the microphone change added none.
    EXPECT_EQ(volumeDidChangeCount, 2);

    // Under "System" a mute from elsewhere shows with the muted look, silently.
    Keys::showHUDOnTouchbarScrubbing().reset();
    Keys::hideNativeHUDsForAudio().set(ExternalSourceSupport::system());
    audio.changeMuteElsewhere(speakers, false);
    EXPECT_FALSE(active->disabled());
    EXPECT_TRUE(active->visible());
    // A full second leaves time for a delayed sound, so the empty list is not just a matter of
    // looking too early.
    clock.clock.advance(1.0);
    EXPECT_TRUE(sounds.events.empty());
}

TEST_F(AudioModelTest, VolumeNoticesAreThrottledToTheLatestInEachHalfMillisecond)
{
    Keys::listenToExternalChanges().set(true);
    auto model = makeModel();
    audio.changeVolumeElsewhere(speakers, 0.6f);
    audio.changeVolumeElsewhere(speakers, 0.7f);
    audio.changeVolumeElsewhere(speakers, 0.9f);
    EXPECT_EQ(model->value(), 0.6f);
    EXPECT_EQ(volumeDidChangeCount, 1);
    clock.clock.advance(std::chrono::microseconds(500));
    EXPECT_EQ(model->value(), 0.9f);
    EXPECT_EQ(volumeDidChangeCount, 2);
}

TEST_F(AudioModelTest, LunarReportsForThisDisplayShowWhateverTheSettings)
{
    Keys::hideNativeHUDsForAudio().set(ExternalSourceSupport::lunar());
    // This setting hides changes that come from the audio system; the reports below must show in
    // spite of it.
    Keys::showHUDOnTouchbarScrubbing().set(false);
    Keys::playSoundWhenAudioChanged().set(true);
    auto model = makeModel(1);
    audio.clearWrites();

    lunar.send({1, LunarCommand::Volume{1.4}});
    // A finite level outside 0 to 1 is clamped: 1.4 becomes 1 here, and -3 becomes 0 further down.
    EXPECT_EQ(model->value(), 1.0f);
    EXPECT_TRUE(model->visible());
    // A report for another display, a brightness and an empty command must all leave the volume
    // alone.
    lunar.send({2, LunarCommand::Volume{0.2}});
    lunar.send({1, LunarCommand::Brightness{0.2}});
    lunar.send({1, std::nullopt});
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300})
        lunar.send({1, LunarCommand::Volume{bad}});
    // Still the 1 of the first report, after NaN, infinity and 1e300, which is beyond the range of
    // a float.
    EXPECT_EQ(model->value(), 1.0f);
    lunar.send({1, LunarCommand::Volume{-3}});
    EXPECT_EQ(model->value(), 0.0f);
    lunar.send({1, LunarCommand::Mute{true}});
    EXPECT_TRUE(model->disabled());
    // Gives a delayed write or sound time to appear before both lists are checked for being empty.
    clock.clock.advance(1.0);
    EXPECT_TRUE(audio.writes().empty()); // Lunar's values are not written to the device
    EXPECT_TRUE(sounds.events.empty()); // the feedback sound is the app's own source only
    // When the source ends its stream, the model's subscription must end with it.
    lunar.finish();
    EXPECT_EQ(lunar.subscriberCount(), 0);
}

TEST_F(AudioModelTest, BetterDisplayMuteIsClearedByTheNextVolumeReport)
{
    Keys::hideNativeHUDsForAudio().set(ExternalSourceSupport::betterDisplay());
    auto model = makeModel(2);
    betterDisplay.send({2, BetterDisplaySupport::Command::mute()});
    EXPECT_TRUE(model->disabled());
    EXPECT_TRUE(model->visible());
    betterDisplay.send({2, BetterDisplaySupport::Command::volume(0.3)});
    // The volume report says nothing about mute; its arrival alone takes the muted state away.
    EXPECT_FALSE(model->disabled());
    EXPECT_FLOAT_EQ(model->value(), 0.3f);
    // NaN, a level for the other display and a brightness: none of them may move the 0.3.
    betterDisplay.send({2, BetterDisplaySupport::Command::volume(std::numeric_limits<double>::quiet_NaN())});
    betterDisplay.send({1, BetterDisplaySupport::Command::volume(0.9)});
    betterDisplay.send({2, BetterDisplaySupport::Command::combinedBrightness(0.9)});
    EXPECT_FLOAT_EQ(model->value(), 0.3f);
}

TEST_F(AudioModelTest, TheFeedbackSoundIsDebouncedAndGated)
{
    Keys::playSoundWhenAudioChanged().set(true);
    auto model = makeModel();
    // The calls fall at 0, 0.02, 0.04, 0.06 and 0.08 s, and the clock stands at 0.1 s after the
    // loop. Each call restarts the wait of 0.2 s.
    for (int i = 0; i < 5; ++i) {
        model->playFeedbackSound();
        clock.clock.advance(0.02);
    }
    // The fifth call was at 0.08 s: one sound at 0.28 s.
    clock.clock.advance(0.17);
    // Now 0.27 s. Had the wait run from the first call, the sound would have come at 0.2 s.
    EXPECT_TRUE(sounds.played().empty());
    clock.clock.advance(0.02);
    EXPECT_EQ(sounds.played().size(), 1u);

    // With the volume HUD off, playFeedbackSound stays silent although the sound setting is still
    // on.
    Keys::volumeHudEnabled().set(false);
    model->playFeedbackSound();
    clock.clock.advance(1.0);
    EXPECT_EQ(sounds.played().size(), 1u);
    AudioModel::playSoundNow(); // ungated
    EXPECT_EQ(sounds.played().size(), 2u);

    // A chosen file of our own; a missing custom file plays nothing.
    Keys::audioChangedSound().set(SystemSounds::custom);
    Keys::customAudioChangedSound().set(QStringLiteral("/nonexistent/ding.wav"));
    AudioModel::playSoundNow();
    // The request names the chosen file and does not fall back to the beep; no player is left
    // holding it.
    EXPECT_EQ(sounds.played().back(), QUrl::fromLocalFile("/nonexistent/ding.wav"));
    EXPECT_FALSE(sounds.hasPlayer());
}

// Presses are not debounced: the second one, 0.05 s later, stops the running sound and starts it
// again from the beginning.
TEST_F(AudioModelTest, TwoQuickPressesRestartTheSound)
{
    Keys::playSoundWhenAudioChanged().set(true);
    auto model = makeModel();
    model->handleMediaKey(down(MediaKey::volumeUp));
    clock.clock.advance(0.05);
    model->handleMediaKey(down(MediaKey::volumeUp));
    using E = RecordingSoundPlayer::Event;
    const QUrl beep("qrc:/Audio/sounds/volume.wav");
    EXPECT_EQ(sounds.events, (std::vector<E>{{E::Kind::play, beep}, {E::Kind::stop, {}}, {E::Kind::play, beep}}));
}

TEST_F(AudioModelTest, FollowsTheDefaultDeviceWithoutShowingAndThroughATimeWithoutOne)
{
    auto model = makeModel();
    InMemoryAudioSystem::Device hdmi;
    hdmi.volume = 0.25f;
    hdmi.mute = true;
    hdmi.transportType = TransportType::hdmi;
    audio.addDevice(9, hdmi);
    // The switch alone brings in the new device's level, mute state and picture, and must not
    // bring up the HUD.
    audio.setDefaultOutputDevice(9);
    EXPECT_EQ(model->value(), 0.25f);
    EXPECT_TRUE(model->disabled());
    EXPECT_EQ(model->deviceSystemImage(), DeviceImage::symbol("display"));
    EXPECT_FALSE(model->visible());

    audio.setDefaultOutputDevice(std::nullopt);
    // Without a default device the last known level stays; it does not drop to 0.
    EXPECT_EQ(model->value(), 0.25f);
    model->handleMediaKey(down(MediaKey::volumeUp)); // nothing to write to; the HUD still shows
    EXPECT_TRUE(model->visible());
    audio.setDefaultOutputDevice(speakers);
    // The speakers still hold 0.5, which shows that the press made without a device was not saved
    // up for them.
    EXPECT_EQ(model->value(), 0.5f);
    EXPECT_EQ(model->deviceSystemImage(), std::nullopt);
}

// A run of key-downs that queued up comes as one event with its count: the
// level, overshoot and mute end where the presses one by one leave them, with
// one write of the level rather than one per press.
TEST_F(AudioModelTest, QueuedPressesLandWhereThePressesOneByOneLand)
{
    struct Case {
        const char *what;
        MediaKey key;
        float from;
        int presses;
    };
    // Up twelve reaches 1 after eight presses, and the other four push against the end. Down ten
    // reaches 0 after eight and stays muted. An even number of mute presses cancels out, an odd
    // number does not.
    const std::vector<Case> cases = {
        {"up three", MediaKey::volumeUp, 0.5f, 3},
        {"up past the top", MediaKey::volumeUp, 0.5f, 12},
        {"down past the bottom", MediaKey::volumeDown, 0.5f, 10},
        {"down once", MediaKey::volumeDown, 0.5f, 1},
        {"mute twice", MediaKey::mute, 0.5f, 2},
        {"mute three times", MediaKey::mute, 0.5f, 3},
    };
    struct Outcome {
        float volume, value;
        bool overshoot, disabled;
        std::optional<bool> mute;
        // Compares the floats exactly. That works because the regular step of 1/16 and its
        // multiples have exact binary forms, so one jump of 3/16 equals three single steps.
        bool operator==(const Outcome &) const = default;
    };
    const auto run = [&](const Case &c, bool coalesced) {
        // Both runs must start alike, so the level and mute left by the last run are undone before
        // the new model reads them.
        audio.changeVolumeElsewhere(speakers, c.from);
        audio.changeMuteElsewhere(speakers, false);
        auto model = makeModel();
        audio.clearWrites();
        KeyManager::MediaKeyEvent press = down(c.key, 0);
        if (coalesced) {
            // A single event stands for the whole run of key-downs.
            press.presses = c.presses;
            model->handleMediaKey(press);
        } else {
            for (int i = 0; i < c.presses; ++i)
                model->handleMediaKey(press);
        }
        return Outcome{*audio.volume(speakers), model->value(), model->overshoot(), model->disabled(),
                       audio.mute(speakers)};
    };
    for (const auto &c : cases) {
        const Outcome oneByOne = run(c, false);
        // Must run second: run clears the writes at its start, so the list counted below holds the
        // writes of the coalesced press only.
        const Outcome together = run(c, true);
        EXPECT_EQ(together, oneByOne) << c.what;
        if (c.key != MediaKey::mute) {
            const auto volumeWrites = std::count_if(audio.writes().begin(), audio.writes().end(),
                                                    [](const W &w) { return w.property == W::Property::volume; });
            EXPECT_EQ(volumeWrites, 1) << c.what;
        }
    }
}

// The HUD hears of a press once, and only after the press's writes have been
// sent on their way: drawing it cannot hold the write back.
TEST_F(AudioModelTest, APressIsAnnouncedOnceAfterItsWritesWereSent)
{
    auto model = makeModel();
    std::vector<std::pair<size_t, size_t>> seen; // (sent, written) at each announcement
    QObject::connect(model.get(), &AudioModel::changed,
                     [&] { seen.emplace_back(audio.sentWrites(), audio.writes().size()); });
    audio.changeVolumeElsewhere(speakers, 0.03f); // down to silence: a write, then mute
    audio.clearWrites();
    // Drops announcements caused by the setup, leaving only those of the press.
    seen.clear();
    model->handleMediaKey(down(MediaKey::volumeDown, 0));
    ASSERT_EQ(seen.size(), 1u);
    // Something must have been written by then, or the equality on the next line would hold
    // trivially at 0 and 0.
    EXPECT_GT(seen[0].second, 0u);
    EXPECT_EQ(seen[0].first, seen[0].second);
}

// A settings change after which the model still listens to the keys never
// lets them go back to the desktop, not even for a moment.
TEST_F(AudioModelTest, SettingsThatKeepTheKeyListenerKeepTheKeysTaken)
{
    Keys::hideNativeHUDsForAudio().set(ExternalSourceSupport::orvane());
    auto model = makeModel();
    ASSERT_TRUE(desk.isRunning());
    // Starts are counted because isRunning alone would miss a stop followed at once by a new
    // start.
    const int starts = desk.startCount();
    Keys::listenToExternalChanges().set(true);
    Keys::listenToExternalChanges().set(false);
    Keys::hideNativeHUDsForAudio().set({"Somebody"}); // nobody we know: the keys as well
    EXPECT_EQ(desk.startCount(), starts);
    EXPECT_TRUE(desk.givenBack().empty());
    // The desk reports the key as swallowed, so it did not go on to the desktop as well.
    EXPECT_EQ(desk.sendMediaKey(soundUp, true), FakeKeyDesk::Outcome::swallowed);
}
