/*
 * Checks how FallbackAudioSystem chooses between a server side and an in-memory side, and what it
 * announces and logs when the choice changes. The first test drives availability by hand through a
 * channel, with in-memory systems on both sides; the second uses a PulseAudioSystem whose socket
 * path doesn't exist. Both put a recording sink into the shared Logger and take it out at the end,
 * so later tests don't write to it.
 */
#include "Platform/AudioSystem/FallbackAudioSystem.h"

#include "Loggable/tests/MemoryLogSink.h"
#include "Platform/AudioSystem/InMemoryAudioSystem.h"
#include "Platform/AudioSystem/PulseAudioSystem.h"
#include "TestSupport/StreamRecorder.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(FallbackAudioSystem, SwitchesSidesAnnouncesTheDeviceAndForwardsOnlyTheActiveSidesNotices)
{
    auto log = std::make_shared<MemoryLogSink>();
    Logger::setSink(log);
    InMemoryAudioSystem server, memory;
    server.addDevice(5, {.volume = 0.8f});
    memory.addDevice(0, {.volume = 0.5f});
    Channel<bool> available;
    FallbackAudioSystem audio(server, available.stream(), memory);
    test::Recorder<std::optional<AudioDeviceID>> defaults;
    test::Recorder<AudioPropertyChange> volumes;
    auto s1 = defaults.subscribe(audio.defaultOutputDeviceChanges());
    auto s2 = volumes.subscribe(audio.volumeChanges());

    // Before availability has been reported at all, the memory side answers.
    EXPECT_FALSE(audio.usesServer());
    EXPECT_EQ(audio.defaultOutputDevice(), 0u);

    available.send(true);
    EXPECT_EQ(defaults.values, (std::vector<std::optional<AudioDeviceID>>{5u}));
    audio.setVolume(5, 0.25f);
    EXPECT_EQ(server.volume(5), 0.25f);
    // Both sides change, but only device 5 on the active side is heard. The single entry also
    // shows that the setVolume() above caused no notice.
    server.changeVolumeElsewhere(5, 0.3f);
    memory.changeVolumeElsewhere(0, 0.1f);
    EXPECT_EQ(volumes.values, (std::vector<AudioPropertyChange>{{5, AudioScope::output}}));

    available.send(false);
    available.send(false); // every failed retry says so again
    // Two entries in all, 5 and then 0: the repeated false announces nothing. The volume of 0.1
    // was set on the memory side while it was inactive, and it is kept.
    EXPECT_EQ(defaults.values.back(), 0u);
    EXPECT_EQ(defaults.values.size(), 2u);
    EXPECT_EQ(audio.volume(0), 0.1f);

    std::vector<QString> messages;
    for (const auto &e : log->entries())
        messages.push_back(e.message);
    // The whole log is compared, so neither the start on the memory side nor the second false may
    // add a line.
    EXPECT_EQ(messages,
              (std::vector<QString>{"Following the audio server's default output device",
                                    "No audio server reachable; volume changes stay in memory until one is"}));
    Logger::setSink(nullptr);
}

TEST(FallbackAudioSystem, WithNoServerTheMemorySideTakesOverAndTheLogSaysSo)
{
    auto log = std::make_shared<MemoryLogSink>();
    Logger::setSink(log);
    RealClock clock;
    PulseAudioSystem server(QStringLiteral("unix:/nonexistent/orvane-test/native"), clock);
    InMemoryAudioSystem memory;
    memory.addDevice(0, {.volume = 0.5f});
    FallbackAudioSystem audio(server, server.available().changes(), memory);
    auto said = [&](const QString &text) {
        for (const auto &e : log->entries())
            if (e.message.startsWith(text))
                return true;
        return false;
    };
    // The failure may only show up while events are processed, so the test waits for the message.
    // The next check, with a colon in place of the semicolon, looks for a different entry.
    ASSERT_TRUE(test::waitUntil([&] { return said("No audio server reachable; volume changes stay in memory"); }));
    EXPECT_TRUE(said("No audio server reachable:"));
    EXPECT_EQ(audio.defaultOutputDevice(), 0u);
    audio.setVolume(0, 0.75f);
    EXPECT_EQ(memory.volume(0), 0.75f);
    Logger::setSink(nullptr);
}
