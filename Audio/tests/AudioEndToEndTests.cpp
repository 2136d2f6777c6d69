/*
 * Runs the HUD and the model against a real PulseAudio server, while keys, clock and the other
 * services stay those of the fixture. Each test sends media keys or pactl commands, waits until
 * the client has caught up, and checks the model and the server separately. Writes to the server
 * are asynchronous, so a test waits for writesInFlight to reach zero before it asks pactl for the
 * result.
 */
#include "Audio/AudioHUD.h"

#include "Audio/tests/AudioModelFixture.h"
#include "Platform/AudioSystem/PulseAudioSystem.h"
#include "Platform/AudioSystem/tests/PulseTestSupport.h"

using namespace orvane;

namespace {

// The model on the pulseaudio of the test script, keys from the fake
// keyboard through the key manager.
class AudioOnPulseTest : public test::AudioModelTest {
protected:
    // Skips when the shared sink can't be prepared. Otherwise it waits for the connection, because
    // the tests read the default device straight away.
    void SetUp() override
    {
        if (const QString why = shared.prepare("50%", true); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        server = shared.server;
        sink = shared.sink;
        pulse = std::make_unique<PulseAudioSystem>(QString(), realClock);
        ASSERT_TRUE(test::waitUntil([&] { return pulse->available().get(); }));
    }
    // GoogleTest calls this after a skipped SetUp as well, when pulse is still null, so it may not
    // use pulse.
    void TearDown() override { shared.restore(); }
    // Only the audio system is replaced. The model gets a plain pointer, so it must be gone before
    // pulse is; models local to a test body are.
    AudioModel::Services pulseServices()
    {
        auto s = services();
        s.audio = pulse.get();
        return s;
    }

    // Declared before pulse and so destroyed after it, since pulse is built with this clock.
    RealClock realClock;
    test::SharedPulseSink shared;
    QString server, sink;
    std::unique_ptr<PulseAudioSystem> pulse;
};

} // namespace

TEST_F(AudioOnPulseTest, AVolumeKeyRaisesTheNullSinkByOneStepAndTheContainerShowsIt)
{
    // The recorder and the subscription are declared before the HUD so that they outlive it: its
    // content callback captures both by reference.
    test::Recorder<HUDEnvironment> seen;
    Subscription contentSubscription;
    AudioHUD hud(
        1, false,
        [&](Stream<HUDEnvironment> env) {
            contentSubscription = seen.subscribe(env);
            return new QObject;
        },
        pulseServices());
    EXPECT_EQ(seen.values.back().hudValue, 0.0f); // muted, shown as empty
    EXPECT_TRUE(seen.values.back().hudValueDisabled);

    ASSERT_TRUE(desk.isRunning());
    desk.sendMediaKey(soundUp, true);
    ASSERT_TRUE(test::waitUntil([&] { return !seen.values.back().hudValueDisabled; }));
    // One step is 1/16: 0.5 + 0.0625 = 0.5625. The key also lifts the mute.
    EXPECT_FLOAT_EQ(seen.values.back().hudValue, 0.5625f);
    EXPECT_TRUE(seen.values.back().hudIsVisible);
    EXPECT_EQ(volumeDidChangeCount, 2);

    ASSERT_TRUE(test::waitUntil([&] { return pulse->writesInFlight() == 0; }));
    EXPECT_EQ(test::pactlVolumePercent(server, sink), 56); // 56.25 %, as pactl rounds
    EXPECT_EQ(test::pactl(server, {"get-sink-mute", sink})->trimmed(), "Mute: no");
    // A second client has to read the volume from the server, so this doesn't merely repeat what
    // the first one believes.
    PulseAudioSystem other(QString(), realClock);
    ASSERT_TRUE(test::waitUntil([&] { return other.available().get(); }));
    EXPECT_NEAR(other.volume(*other.defaultOutputDevice()).value_or(0), 0.5625f, 1e-4f);

    desk.sendMediaKey(soundUp, false);
    test::drainEvents();
    // The fixture's clock moves only by hand, so the HUD's hiding is tested without a real wait.
    clock.clock.advance(1.31);
    EXPECT_FALSE(seen.values.back().hudIsVisible);
}

TEST_F(AudioOnPulseTest, ADefaultSinkSwitchRefreshesTheModelsDevice)
{
    auto model = std::make_unique<AudioModel>(1, false, pulseServices());
    EXPECT_TRUE(model->disabled());
    const auto module = test::pactl(server, {"load-module", "module-null-sink", "sink_name=orvane_model_second"});
    ASSERT_TRUE(module);
    // Set while the sink isn't yet the default, so 25 % is in place when the switch happens.
    test::pactl(server, {"set-sink-volume", "orvane_model_second", "25%"});
    test::pactl(server, {"set-default-sink", "orvane_model_second"});
    // The result is kept and checked only after the cleanup; an assertion here could return early
    // and leave the extra sink loaded as the default. Both conditions tell the new sink from the
    // old one, which is muted at 50 %.
    const bool followed = test::waitUntil([&] { return !model->disabled() && std::abs(model->value() - 0.25f) < 1e-3f; });
    test::pactl(server, {"set-default-sink", sink});
    test::pactl(server, {"unload-module", module->trimmed()});
    EXPECT_TRUE(followed);
    // A device switch alone doesn't bring up the HUD.
    EXPECT_FALSE(model->visible());
}

TEST_F(AudioOnPulseTest, VolumeUpLeavesAnAmplifiedSinkAsLoudAndVolumeDownStepsDownFromFull)
{
    ASSERT_TRUE(test::pactl(server, {"set-sink-volume", sink, "150%", "120%"}));
    ASSERT_TRUE(test::pactl(server, {"set-sink-mute", sink, "0"}));
    const auto device = *pulse->defaultOutputDevice();
    // Waits for both commands to reach the client: the mute state shows the second, and the
    // shifted balance shows the unequal channels of the first.
    ASSERT_TRUE(test::waitUntil([&] { return pulse->mute(device) == false && pulse->balance(device) < 0.45f; }));
    auto model = std::make_unique<AudioModel>(1, false, pulseServices());
    // The model's value stops at full even though the sink is at 150 %.
    EXPECT_EQ(model->value(), 1.0f);

    desk.sendMediaKey(soundUp, true);
    ASSERT_TRUE(test::waitUntil([&] { return model->visible(); }));
    ASSERT_TRUE(test::waitUntil([&] { return pulse->writesInFlight() == 0; }));
    EXPECT_TRUE(model->overshoot());
    EXPECT_EQ(model->value(), 1.0f);
    // Writing the model's 1.0 would have cut the sink down to 100 %, so volume up at full must
    // leave the channels alone.
    EXPECT_EQ(test::pactlChannelPercents(server, sink), (std::vector<int>{150, 120}));
    desk.sendMediaKey(soundUp, false);

    desk.sendMediaKey(soundDown, true);
    ASSERT_TRUE(test::waitUntil([&] { return model->value() < 1.0f; }));
    ASSERT_TRUE(test::waitUntil([&] { return pulse->writesInFlight() == 0; }));
    EXPECT_FALSE(model->overshoot());
    // The step counts from full, not from 150 %: 1 - 1/16 = 0.9375. The louder channel goes from
    // 1.5 to 0.9375, a factor of 0.625, so 150 becomes 93.75, shown as 94, and 120 becomes 75.
    EXPECT_FLOAT_EQ(model->value(), 0.9375f);
    // Each channel by the same factor: the balance is kept.
    EXPECT_EQ(test::pactlChannelPercents(server, sink), (std::vector<int>{94, 75}));
    desk.sendMediaKey(soundDown, false);
}
