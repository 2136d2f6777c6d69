#include "Platform/AudioSystem/PulseAudioSystem.h"

#include "Loggable/tests/MemoryLogSink.h"
#include "Platform/AudioSystem/tests/PulseTestSupport.h"
#include "TestSupport/StreamRecorder.h"
#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

using namespace orvane;

namespace {

// A connection to the pulseaudio of the test script, and the default sink's
// name; every test puts the sink back as it found it.
class PulseAudioSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const QString why = shared.prepare("50%", false); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        server = shared.server;
        sinkName = shared.sink;
        audio = std::make_unique<PulseAudioSystem>(QString(), clock);
        ASSERT_TRUE(test::waitUntil([&] { return audio->available().get(); }));
        ASSERT_TRUE(audio->defaultOutputDevice());
        sink = *audio->defaultOutputDevice();
    }
    void TearDown() override { shared.restore(); }
    bool settled()
    {
        return test::waitUntil([&] { return audio->writesInFlight() == 0; });
    }
    // Asks another client, a few times, while our loop stands still.
    bool serverHas(int percent)
    {
        for (int tries = 0; tries < 20; ++tries)
            if (test::pactlVolumePercent(server, sinkName) == percent)
                return true;
        return false;
    }

    RealClock clock;
    test::SharedPulseSink shared;
    QString server, sinkName;
    std::unique_ptr<PulseAudioSystem> audio;
    AudioDeviceID sink = 0;
};

} // namespace

TEST_F(PulseAudioSystemTest, SetsAndReadsBackTheVolumeAndMute)
{
    EXPECT_EQ(audio->deviceUID(sink), sinkName);
    EXPECT_EQ(audio->transportType(sink), TransportType::virtualDevice);
    EXPECT_NEAR(*audio->volume(sink), 0.5f, 1e-3f);

    audio->setVolume(sink, 0.25f);
    EXPECT_FLOAT_EQ(*audio->volume(sink), 0.25f); // at once, before the server answers
    audio->setMute(sink, true);
    ASSERT_TRUE(settled());
    EXPECT_EQ(test::pactlVolumePercent(server, sinkName), 25);
    EXPECT_EQ(test::pactl(server, {"get-sink-mute", sinkName})->trimmed(), "Mute: yes");
    EXPECT_EQ(audio->mute(sink), true);

    // Another client of the server sees the same.
    PulseAudioSystem other(QString(), clock);
    ASSERT_TRUE(test::waitUntil([&] { return other.available().get(); }));
    EXPECT_FLOAT_EQ(*other.volume(sink), 0.25f);
}

// A key press's write leaves at sendWrites(), while the main thread goes on
// to draw the HUD: the server has it though the event loop never came round.
TEST_F(PulseAudioSystemTest, SendWritesSendsBeforeTheLoopComesRound)
{
    audio->setVolume(sink, 0.25f);
    audio->sendWrites();
    EXPECT_TRUE(serverHas(25));
    ASSERT_TRUE(settled());
}

// sendWrites() does not wait for the server. How often the server has taken
// the write by the time it returns depends on how busy the machine is, so it
// is recorded here and measured by the hud-road bench; what must hold on any
// machine is that every write arrives, in order.
TEST_F(PulseAudioSystemTest, SendWritesHandsEachWriteToTheServerInOrder)
{
    int taken = 0;
    const float levels[] = {0.2f, 0.4f, 0.3f, 0.6f, 0.35f};
    for (float level : levels) {
        audio->setVolume(sink, level);
        audio->sendWrites();
        taken += audio->unreadByServer() == 0 ? 1 : 0;
        ASSERT_TRUE(settled());
    }
    RecordProperty("writesTakenWhenSent", taken);
    EXPECT_EQ(test::pactlVolumePercent(server, sinkName), 35);
}

// Presses handled in one loop turn: each write leaves at its sendWrites(),
// not only the first (libpulse takes the socket for busy after a write until
// the loop has polled it again), and the last one stays.
TEST_F(PulseAudioSystemTest, WritesSentInOneLoopTurnAllLeaveAtOnce)
{
    audio->setVolume(sink, 0.2f);
    audio->sendWrites();
    audio->setVolume(sink, 0.45f);
    audio->sendWrites();
    EXPECT_TRUE(serverHas(45));
    ASSERT_TRUE(settled());
    EXPECT_EQ(test::pactlVolumePercent(server, sinkName), 45);
}

// A change by another client that the server tells of while our own write's
// read is on its way is in that read's answer; nothing is lost by not asking
// again.
TEST_F(PulseAudioSystemTest, AChangeByAnotherClientDuringOwnWritesIsTakenOver)
{
    audio->setVolume(sink, 0.3f);
    audio->sendWrites();
    ASSERT_TRUE(test::pactl(server, {"set-sink-volume", sinkName, "70%"})); // our loop stands still meanwhile
    ASSERT_TRUE(settled());
    EXPECT_TRUE(test::waitUntil([&] { return std::abs(audio->volume(sink).value_or(0) - 0.7f) < 1e-3f; }));

    audio->setVolume(sink, 0.4f);
    ASSERT_TRUE(test::pactl(server, {"set-sink-mute", sinkName, "1"}));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(test::waitUntil([&] { return audio->mute(sink) == true; }));
    EXPECT_NEAR(*audio->volume(sink), 0.4f, 1e-3f);
}

TEST_F(PulseAudioSystemTest, SettingTheVolumeKeepsTheBalanceAlsoThroughSilence)
{
    ASSERT_TRUE(test::pactl(server, {"set-sink-volume", sinkName, "30%", "60%"}));
    ASSERT_TRUE(test::waitUntil([&] { return std::abs(audio->volume(sink).value_or(0) - 0.6f) < 1e-3f; }));
    const float balance = *audio->balance(sink);
    EXPECT_NEAR(balance, 0.75f, 0.01f); // right louder

    audio->setVolume(sink, 0.8f);
    ASSERT_TRUE(settled());
    EXPECT_EQ(test::pactlChannelPercents(server, sinkName), (std::vector<int>{40, 80}));
    EXPECT_NEAR(*audio->balance(sink), balance, 0.01f);

    audio->setVolume(sink, 0);
    EXPECT_NEAR(*audio->balance(sink), balance, 0.01f);
    audio->setVolume(sink, 0.5f);
    ASSERT_TRUE(settled());
    EXPECT_EQ(test::pactlChannelPercents(server, sinkName), (std::vector<int>{25, 50}));

    audio->setBalance(sink, 0.5f);
    ASSERT_TRUE(settled());
    EXPECT_EQ(test::pactlChannelPercents(server, sinkName), (std::vector<int>{50, 50}));
}

TEST_F(PulseAudioSystemTest, ChangesByOthersArriveWithTheirScopeAndOwnWritesDoNot)
{
    test::Recorder<AudioPropertyChange> volumes, mutes;
    auto s1 = volumes.subscribe(audio->volumeChanges());
    auto s2 = mutes.subscribe(audio->muteChanges());

    audio->setVolume(sink, 0.3f);
    audio->setMute(sink, true);
    ASSERT_TRUE(settled());
    test::drainEvents();
    EXPECT_TRUE(volumes.values.empty());
    EXPECT_TRUE(mutes.values.empty());

    ASSERT_TRUE(test::pactl(server, {"set-sink-volume", sinkName, "70%"}));
    ASSERT_TRUE(test::waitUntil([&] { return !volumes.values.empty(); }));
    EXPECT_EQ(volumes.values[0], (AudioPropertyChange{sink, AudioScope::output}));
    EXPECT_NEAR(*audio->volume(sink), 0.7f, 1e-3f);

    ASSERT_TRUE(test::pactl(server, {"set-sink-mute", sinkName, "0"}));
    ASSERT_TRUE(test::waitUntil([&] { return !mutes.values.empty(); }));
    EXPECT_EQ(mutes.values[0].scope, AudioScope::output);
    EXPECT_EQ(audio->mute(sink), false);

    // A microphone level: the input side.
    const QString monitor = sinkName + ".monitor";
    ASSERT_TRUE(test::pactl(server, {"set-source-volume", monitor, "40%"}));
    ASSERT_TRUE(test::waitUntil([&] { return volumes.values.size() >= 2; }));
    EXPECT_EQ(volumes.values[1].scope, AudioScope::input);
    test::pactl(server, {"set-source-volume", monitor, "100%"});
}

TEST_F(PulseAudioSystemTest, FollowsTheDefaultSinkToAnotherDevice)
{
    test::Recorder<std::optional<AudioDeviceID>> defaults;
    auto sub = defaults.subscribe(audio->defaultOutputDeviceChanges());
    const auto module = test::pactl(server, {"load-module", "module-null-sink", "sink_name=orvane_second"});
    ASSERT_TRUE(module);
    ASSERT_TRUE(test::pactl(server, {"set-sink-volume", "orvane_second", "20%"}));
    ASSERT_TRUE(test::pactl(server, {"set-default-sink", "orvane_second"}));

    const bool switched = test::waitUntil([&] { return audio->defaultOutputDevice() != sink; });
    test::pactl(server, {"set-default-sink", sinkName});
    test::pactl(server, {"unload-module", module->trimmed()});
    ASSERT_TRUE(switched);
    ASSERT_FALSE(defaults.values.empty());
    const auto second = defaults.values.back();
    ASSERT_TRUE(second);
    EXPECT_EQ(audio->deviceUID(*second), "orvane_second");
    EXPECT_NEAR(*audio->volume(*second), 0.2f, 1e-3f);
    ASSERT_TRUE(test::waitUntil([&] { return audio->defaultOutputDevice() == sink; }));
}

namespace {
// The server's index of the sink called name (0 when there is none).
AudioDeviceID sinkIndex(const QString &server, const QString &name)
{
    for (const QString &line : test::pactl(server, {"list", "short", "sinks"}).value_or(QString()).split('\n'))
        if (line.section('\t', 1, 1) == name)
            return line.section('\t', 0, 0).toUInt();
    return 0;
}

// Says one line to the server's command-line interface at socketPath.
bool tellServer(const QString &socketPath, const QByteArray &line)
{
    const QByteArray path = socketPath.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const QByteArray text = line + "\n";
    const bool sent = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0
        && ::write(fd, text.constData(), size_t(text.size())) == text.size() && ::shutdown(fd, SHUT_WR) == 0;
    // The server closes its end once it has read everything ("exit" would
    // end the server itself).
    char answer[256];
    while (sent && ::read(fd, answer, sizeof(answer)) > 0) {}
    ::close(fd);
    return sent;
}
} // namespace

// A device's properties are made again only when the server's list of them
// changes: volume reads that bring the same list leave them, a change of the
// list shows in the transport and the device id.
TEST_F(PulseAudioSystemTest, ADevicesPropertiesFollowTheServersListThroughVolumeReads)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString cli = dir.filePath("cli");
    const auto cliModule = test::pactl(server, {"load-module", "module-cli-protocol-unix", "socket=" + cli});
    ASSERT_TRUE(cliModule);
    const auto module = test::pactl(server, {"load-module", "module-null-sink", "sink_name=orvane_changing"});
    ASSERT_TRUE(module);
    const AudioDeviceID device = sinkIndex(server, "orvane_changing");
    const bool heard = test::waitUntil([&] { return audio->deviceUID(device) == "orvane_changing"; });

    // Own writes and a change by another client: each brings a read.
    audio->setVolume(device, 0.3f);
    audio->setVolume(device, 0.35f);
    const bool written = settled() && test::pactl(server, {"set-sink-volume", "orvane_changing", "40%"})
        && test::waitUntil([&] { return audio->volume(device) && std::abs(*audio->volume(device) - 0.4f) < 1e-3f; });
    const auto transportBefore = audio->transportType(device);
    const auto idBefore = audio->deviceUID(device);

    const bool told = tellServer(
        cli, "update-sink-proplist orvane_changing device.bus=bluetooth api.bluez5.address=00:1A:7D:DA:71:13");
    const bool followed
        = told && test::waitUntil([&] { return audio->transportType(device) == TransportType::bluetooth; });
    const auto idAfter = audio->deviceUID(device);
    audio->setVolume(device, 0.45f);
    const bool writtenAfter = settled();
    const auto transportAfterWrite = audio->transportType(device);

    test::pactl(server, {"unload-module", module->trimmed()});
    test::pactl(server, {"unload-module", cliModule->trimmed()});
    ASSERT_TRUE(heard);
    ASSERT_TRUE(written);
    EXPECT_EQ(transportBefore, TransportType::virtualDevice);
    EXPECT_EQ(idBefore, "orvane_changing");
    ASSERT_TRUE(told);
    EXPECT_TRUE(followed);
    EXPECT_EQ(idAfter, "00:1A:7D:DA:71:13:output");
    ASSERT_TRUE(writtenAfter);
    EXPECT_EQ(transportAfterWrite, TransportType::bluetooth);
    EXPECT_NEAR(*audio->volume(device), 0.45f, 1e-3f);
}

TEST_F(PulseAudioSystemTest, AWriteTheServerRefusesIsLoggedOnceWithWhatWasRefusedAndWhy)
{
    auto log = std::make_shared<MemoryLogSink>();
    Logger::setSink(log);
    const auto module = test::pactl(server, {"load-module", "module-null-sink", "sink_name=orvane_vanishing"});
    ASSERT_TRUE(module);
    const AudioDeviceID gone = sinkIndex(server, "orvane_vanishing");
    ASSERT_TRUE(test::waitUntil([&] { return audio->deviceUID(gone) == "orvane_vanishing"; }));

    // Gone from the server before this client has heard of it: each write is refused.
    ASSERT_TRUE(test::pactl(server, {"unload-module", module->trimmed()}));
    ASSERT_EQ(audio->deviceUID(gone), "orvane_vanishing");
    audio->setVolume(gone, 0.3f);
    audio->setMute(gone, true);
    audio->setBalance(gone, 0.2f);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(test::waitUntil([&] { return !audio->deviceUID(gone); }));

    QStringList errors;
    for (const auto &e : log->entries())
        if (e.category == "PulseAudioSubSystem" && e.level == LogLevel::Error)
            errors << e.message;
    const QString device = QString::number(gone);
    const QStringList expected = {"Setting the volume of output device " + device + " failed: No such entity",
                                  "Setting the mute of output device " + device + " failed: No such entity",
                                  "Setting the balance of output device " + device + " failed: No such entity"};
    EXPECT_EQ(errors.join('\n').toStdString(), expected.join('\n').toStdString());
    Logger::setSink(nullptr);
}

TEST(PulseAudioSystemLifecycle, FollowsTheServerGoingAwayAndComingBack)
{
    if (!test::PrivatePulseServer::canRun())
        GTEST_SKIP() << "no pulseaudio program to start a server of the test's own";
    auto log = std::make_shared<MemoryLogSink>();
    Logger::setSink(log);
    test::PrivatePulseServer server;
    ASSERT_TRUE(server.start());
    RealClock clock;
    PulseAudioSystem audio(server.address(), clock);
    test::Recorder<std::optional<AudioDeviceID>> defaults;
    auto sub = defaults.subscribe(audio.defaultOutputDeviceChanges());
    ASSERT_TRUE(test::waitUntil([&] { return audio.available().get(); }));
    EXPECT_TRUE(audio.defaultOutputDevice());

    server.stop();
    ASSERT_TRUE(test::waitUntil([&] { return !audio.available().get(); }));
    EXPECT_FALSE(audio.defaultOutputDevice());
    EXPECT_FALSE(defaults.values.back());
    audio.setVolume(0, 0.5f); // nothing to write to; must not fail

    ASSERT_TRUE(server.start());
    ASSERT_TRUE(test::waitUntil([&] { return audio.available().get(); }, 10000));
    EXPECT_TRUE(defaults.values.back());
    // A retry that finds no server yet (a slow restart) is told at most once.
    std::vector<QString> messages;
    int unreachable = 0;
    for (const auto &e : log->entries()) {
        if (e.category != "PulseAudioSubSystem")
            continue;
        const QString message = e.message.section(':', 0, 0).section(" (", 0, 0);
        if (message == "No audio server reachable")
            ++unreachable;
        else
            messages.push_back(message);
    }
    EXPECT_LE(unreachable, 1);
    EXPECT_EQ(messages,
              (std::vector<QString>{"Connected to the audio server", "Lost the audio server",
                                    "Connected to the audio server"}));
    Logger::setSink(nullptr);
}
