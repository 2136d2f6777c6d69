/*
 * Tests PulseSoundPlayer in two settings: against a socket nobody listens on, where the checking
 * of files and the player's state matter, and against a real pulseaudio. For the second,
 * SinkInputs watches the server over a connection of its own and counts streams as they come and
 * go, so that the tests can compare what the server saw with what the player reports. Checks and
 * server events arrive while the event loop runs, so the tests wait with waitUntil before they
 * look at a result.
 */
#include "Platform/SoundPlayer/PulseSoundPlayer.h"

#include "Loggable/tests/MemoryLogSink.h"
#include "Platform/AudioSystem/PulseLoop.h"
#include "Platform/AudioSystem/tests/PulseTestSupport.h"
#include "Platform/SoundPlayer/tests/WaveFiles.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// A server's playback streams, followed through a subscription of its own on
// the main loop: none is missed, however short.
class SinkInputs {
public:
    explicit SinkInputs(const QString &server) : m_context(newAppContext(m_loop))
    {
        // Set before connecting, so that no change of state is missed.
        pa_context_set_state_callback(m_context, &SinkInputs::state, this);
        pa_context_connect(m_context, server.toUtf8().constData(), PA_CONTEXT_NOAUTOSPAWN, nullptr);
    }
    ~SinkInputs()
    {
        // The callbacks carry this, so they go first: disconnecting changes the context's state
        // and would otherwise call into an object that is being destroyed.
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    // Waits for the answer to the subscription, not just for the connection. A stream that starts
    // before that may go uncounted.
    bool waitReady()
    {
        return waitUntil([this] { return m_ready; });
    }

    int live() const { return int(m_live.size()); }
    int appeared = 0;
    int gone = 0;
    // The highest live() at the arrival of a stream. It stays 1 as long as no two streams overlap.
    int mostAtOnce = 0;
    // Of every stream looked at while it played.
    std::vector<pa_volume_t> volumes;
    std::vector<QString> roles;

private:
    static void state(pa_context *c, void *userdata)
    {
        if (pa_context_get_state(c) != PA_CONTEXT_READY)
            return;
        auto *self = static_cast<SinkInputs *>(userdata);
        // In place before the subscription is asked for, so that the first event finds it.
        pa_context_set_subscribe_callback(c, &SinkInputs::event, self);
        // Dropping the reference doesn't cancel the operation, and its callback still comes.
        pa_operation_unref(pa_context_subscribe(
            c, PA_SUBSCRIPTION_MASK_SINK_INPUT,
            [](pa_context *, int, void *s) { static_cast<SinkInputs *>(s)->m_ready = true; }, self));
    }
    static void event(pa_context *c, pa_subscription_event_type_t t, uint32_t index, void *userdata)
    {
        auto *self = static_cast<SinkInputs *>(userdata);
        // The facility and the type of an event are packed into one number, so each is masked out
        // before it is compared.
        if ((t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT)
            return;
        switch (t & PA_SUBSCRIPTION_EVENT_TYPE_MASK) {
        case PA_SUBSCRIPTION_EVENT_NEW:
            // Counted from the event itself and not from the info reply, because a short stream
            // can be gone before the reply comes.
            self->m_live.insert(index);
            ++self->appeared;
            self->mostAtOnce = std::max(self->mostAtOnce, self->live());
            pa_operation_unref(pa_context_get_sink_input_info(c, index, &SinkInputs::info, self));
            break;
        case PA_SUBSCRIPTION_EVENT_REMOVE:
            // A stream that was there before the subscription isn't in the set, so its removal
            // doesn't count.
            if (self->m_live.erase(index))
                ++self->gone;
            break;
        default: break;
        }
    }
    static void info(pa_context *, const pa_sink_input_info *i, int eol, void *userdata)
    {
        // The reply comes once with the stream and once more to end the list. If the stream is
        // already gone there is only an error, so volumes and roles can hold fewer entries than
        // appeared.
        if (eol != 0 || !i)
            return;
        auto *self = static_cast<SinkInputs *>(userdata);
        self->volumes.push_back(pa_cvolume_max(&i->volume));
        self->roles.push_back(QString::fromUtf8(pa_proplist_gets(i->proplist, PA_PROP_MEDIA_ROLE)));
    }

    // Declared before m_context, whose initializer uses it. It is also destroyed later than the
    // destructor's body, which still needs the loop to let go of the context.
    PulseLoop m_loop;
    pa_context *m_context;
    bool m_ready = false;
    std::set<uint32_t> m_live;
};

// A pulseaudio of this binary's own: other tests' streams on the shared one
// would be counted too.
class PlayingSounds : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (PrivatePulseServer::canRun()) {
            s_server = new PrivatePulseServer;
            // A server that doesn't start is deleted and the pointer is left null, which SetUp
            // takes as the sign to skip.
            if (!s_server->start())
                delete std::exchange(s_server, nullptr);
        }
    }
    static void TearDownTestSuite() { delete std::exchange(s_server, nullptr); }
    void SetUp() override
    {
        if (!s_server)
            GTEST_SKIP() << "pulseaudio can't run here";
        // The watcher is subscribed before the player exists, so the player's first stream is
        // counted.
        sinkInputs = std::make_unique<SinkInputs>(s_server->address());
        ASSERT_TRUE(sinkInputs->waitReady());
        player = std::make_unique<PulseSoundPlayer>(s_server->address());
    }
    void TearDown() override
    {
        // The player goes first, so that a sound still playing ends while the watcher is there to
        // see its stream go. After a skipped SetUp there is no watcher to ask.
        player.reset();
        if (sinkInputs) {
            EXPECT_TRUE(waitUntil([&] { return sinkInputs->live() == 0; }));
        }
    }
    // Writes the same tone.wav at each call, so a second tone in one test replaces the first.
    QUrl tone(double seconds) { return QUrl::fromLocalFile(writeTone(dir.filePath("tone.wav"), seconds)); }

    static PrivatePulseServer *s_server;
    QTemporaryDir dir;
    std::unique_ptr<SinkInputs> sinkInputs;
    std::unique_ptr<PulseSoundPlayer> player;
};
PrivatePulseServer *PlayingSounds::s_server = nullptr;

// A socket nobody listens on, as a server address.
class DeadServer {
public:
    // Bound but never set to listen, so a connection is refused at once and doesn't wait.
    DeadServer() : m_fd(::socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(m_dir.filePath("native"));
        qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    }
    ~DeadServer() { ::close(m_fd); }
    QString address() const { return QStringLiteral("unix:") + m_dir.filePath("native"); }

private:
    QTemporaryDir m_dir;
    int m_fd;
};

// Counts messages, not occurrences: contains adds 1 or 0 for each entry.
int entriesWith(const MemoryLogSink &log, const QString &part)
{
    int n = 0;
    for (const auto &e : log.entries())
        n += e.message.contains(part);
    return n;
}

} // namespace

TEST(SoundPlayer, OnlyRegularWaveFilesMakeAPlayer)
{
    auto log = std::make_shared<MemoryLogSink>();
    Logger::setSink(log);
    QTemporaryDir dir;
    const QUrl tone = QUrl::fromLocalFile(writeTone(dir.filePath("tone.wav"), 0.1));
    auto file = [&](const char *name, const QByteArray &bytes) {
        return QUrl::fromLocalFile(writeFile(dir.filePath(name), bytes));
    };
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.wav"));
    ASSERT_TRUE(QFile::link(tone.toLocalFile(), dir.filePath("link.wav")));
    const QByteArray toneBytes = waveFile({}, toneSamples(0.1));
    // The samples alone fill the limit, so the 44 bytes of headers push the file past it.
    const QUrl oversized = file("large.wav", waveFile({}, QByteArray(PulseSoundPlayer::maxFileSize, '\0')));

    // The two answers differ where the head is fine and the rest is not: compressed samples, a
    // file cut in half, a data size far past the end, or a file too large to be taken.
    struct Case {
        QUrl url;
        bool readable; // by isReadableSound: a regular file (or resource) that begins as RIFF/WAVE
        bool player;
    };
    const std::vector<Case> cases = {
        {tone, true, true},
        {QUrl::fromLocalFile(dir.filePath("link.wav")), true, true}, // a link to a sound is fine
        {QUrl("qrc:/SoundPlayerTests/Submarine.wav"), true, true},
        {QUrl("qrc:/SoundPlayerTests/missing.wav"), false, false},
        {file("notes.wav", "not a sound at all"), false, false},
        {QUrl::fromLocalFile(dir.filePath("missing.wav")), false, false},
        {QUrl::fromLocalFile(dir.filePath("folder.wav")), false, false},
        {QUrl::fromLocalFile("/dev/zero"), false, false},
        {QUrl::fromLocalFile("/dev/null"), false, false},
        {QUrl("https://example.invalid/sound.wav"), false, false},
        {file("adpcm.wav", waveFile({.tag = 2, .bits = 4}, toneSamples(0.1))), true, false},
        {file("truncated.wav", toneBytes.left(toneBytes.size() / 2)), true, false},
        {file("lying.wav", patched(toneBytes, 40, le32(1 << 30))), true, false},
        {oversized, true, false},
    };
    {
        // No server: checking makes the player, playing is another matter.
        DeadServer nobody;
        PulseSoundPlayer player(nobody.address());
        for (const auto &[url, readable, hasPlayer] : cases) {
            SCOPED_TRACE(url.toString().toStdString());
            EXPECT_EQ(SoundPlayer::isReadableSound(url), readable);
            player.play(url);
            // play returns before the file is checked, so hasPlayer says nothing about this file
            // until the check is over.
            ASSERT_TRUE(waitUntil([&] { return !player.isPreparing(); }));
            EXPECT_EQ(player.hasPlayer(), hasPlayer);
        }
        // Refused again: logged once.
        player.play(oversized);
        player.play(oversized);
        ASSERT_TRUE(waitUntil([&] { return !player.isPreparing(); }));
        EXPECT_FALSE(player.hasPlayer());
        player.stop(); // without a player: nothing happens
    }
    // The player is gone by now, so what it logs up to its end is counted too.
    Logger::setSink(nullptr);
    // The large file was asked for three times, once in the table and twice after it.
    EXPECT_EQ(entriesWith(*log, "larger than 4 MB"), 1);
    EXPECT_EQ(entriesWith(*log, "compressed"), 1);
}

// A FIFO as the chosen sound: opening it would wait for a writer. play()
// returns at once, the event loop keeps running and nothing plays. Should the
// FIFO be opened after all, a writer comes after two seconds so that the test
// fails instead of hanging.
TEST(SoundPlayer, AFifoNeverStallsTheCallerAndPlaysNothing)
{
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath("fifo.wav"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    // Sleeps until finished is set or two seconds have passed. O_NONBLOCK makes the open fail when
    // nobody is reading the FIFO, so this thread can't hang in it either.
    std::thread rescue([&] {
        std::unique_lock lock(mutex);
        if (!done.wait_for(lock, std::chrono::seconds(2), [&] { return finished; }))
            if (const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK); fd >= 0)
                ::close(fd);
    });

    DeadServer nobody;
    PulseSoundPlayer player(nobody.address());
    QElapsedTimer timer;
    timer.start();
    player.play(QUrl::fromLocalFile(QString::fromLocal8Bit(fifo)));
    bool timerFired = false;
    // A timer of zero fires only when the event loop gets a turn, so it shows that the loop isn't
    // blocked.
    QTimer::singleShot(0, [&] { timerFired = true; });
    const bool loopRuns = waitUntil([&] { return timerFired; }, 1000);
    // Covers play as well as the loop's first turn. A play stuck until the rescue would show about
    // 2000 ms here, against the limit of 1000.
    const qint64 elapsed = timer.elapsed();
    const bool checked = waitUntil([&] { return !player.isPreparing(); }, 1000);
    {
        // Set under the mutex, so that the thread can't miss it between looking at the flag and
        // going to sleep.
        std::lock_guard lock(mutex);
        finished = true;
    }
    done.notify_one();
    // No ASSERT may stand between the thread's start and this join: its early return would destroy
    // a thread that is still joinable, and that ends the process.
    rescue.join();

    EXPECT_TRUE(loopRuns);
    EXPECT_LT(elapsed, 1000);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(player.hasPlayer());
    // This check runs on the calling thread, so it too must turn the FIFO down without opening it
    // for a wait.
    EXPECT_FALSE(SoundPlayer::isReadableSound(QUrl::fromLocalFile(QString::fromLocal8Bit(fifo))));
}

TEST(SoundPlayer, TheNewestRequestWinsOverACheckStillRunning)
{
    QTemporaryDir dir;
    const QUrl tone = QUrl::fromLocalFile(writeTone(dir.filePath("tone.wav"), 0.1));
    DeadServer nobody;
    PulseSoundPlayer player(nobody.address());
    // The event loop gets no turn between the two requests. The tone alone would make a player, so
    // having none afterwards shows that the missing file, asked for last, decided.
    player.play(tone);
    player.play(QUrl::fromLocalFile(dir.filePath("missing.wav")));
    ASSERT_TRUE(waitUntil([&] { return !player.isPreparing(); }));
    EXPECT_FALSE(player.hasPlayer());

    player.play(tone);
    player.stop(); // before the check is done: no sound after all
    ASSERT_TRUE(waitUntil([&] { return !player.isPreparing(); }));
    EXPECT_FALSE(player.hasPlayer());
    EXPECT_FALSE(player.isPlaying());
}

// Without a server (PULSE_SERVER names a socket nobody listens on) every
// sound is checked, nothing plays and nothing waits; that is said once.
TEST(SoundPlayer, WithoutAServerSaysSoOnceAndPlaysNothing)
{
    auto log = std::make_shared<MemoryLogSink>();
    Logger::setSink(log);
    DeadServer nobody;
    const QByteArray saved = qgetenv("PULSE_SERVER");
    // The player below is given no address, so this variable names its server.
    qputenv("PULSE_SERVER", nobody.address().toUtf8());
    QTemporaryDir dir;
    const QUrl tone = QUrl::fromLocalFile(writeTone(dir.filePath("tone.wav"), 0.1));
    {
        PulseSoundPlayer player;
        for (int i = 0; i < 3; ++i) {
            player.play(tone);
            ASSERT_TRUE(waitUntil([&] { return !player.isPreparing() && !player.isPlaying(); }));
            // hasPlayer tells that the file could be read as a sound, not that anyone can hear it.
            EXPECT_TRUE(player.hasPlayer());
        }
    }
    qputenv("PULSE_SERVER", saved);
    Logger::setSink(nullptr);
    EXPECT_EQ(entriesWith(*log, "No audio server to play sounds on"), 1);
}

// A compiled-in sound and a local file play on the server, at full volume as
// an event sound, and their stream goes once they are done.
TEST_F(PlayingSounds, PlaysToTheEndAndLeavesTheServer)
{
    for (const QUrl &url : {QUrl("qrc:/SoundPlayerTests/Submarine.wav"), tone(0.3)}) {
        SCOPED_TRACE(url.toString().toStdString());
        // appeared only grows, so each sound is measured from the count before it.
        const int before = sinkInputs->appeared;
        player->play(url);
        // Waits for appeared and not for live(), because a short stream may be over before the
        // condition is looked at again.
        EXPECT_TRUE(waitUntil([&] { return sinkInputs->appeared == before + 1; }));
        EXPECT_TRUE(waitUntil([&] { return sinkInputs->live() == 0 && !player->isPlaying(); }));
        EXPECT_TRUE(player->hasPlayer());
    }
    EXPECT_EQ(sinkInputs->mostAtOnce, 1);
    // The expected list takes its length from the real one, so every stream caught must be at
    // normal volume, however many there were. That would also hold for none, which the last check
    // rules out.
    EXPECT_EQ(sinkInputs->volumes, std::vector<pa_volume_t>(sinkInputs->volumes.size(), PA_VOLUME_NORM));
    EXPECT_EQ(sinkInputs->roles, std::vector<QString>(sinkInputs->roles.size(), "event"));
    EXPECT_FALSE(sinkInputs->volumes.empty());
}

TEST_F(PlayingSounds, StopEndsTheSoundAtOnce)
{
    // Thirty seconds are far more than the 3 given to the server below, so a stream that goes was
    // stopped and did not just run out.
    player->play(tone(30));
    ASSERT_TRUE(waitUntil([&] { return sinkInputs->live() == 1; }));
    player->stop();
    // Must hold as soon as stop returns, while the server may take a moment to report the stream's
    // removal.
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(waitUntil([&] { return sinkInputs->live() == 0; }, 3000));
    EXPECT_TRUE(player->hasPlayer());
}

// Never two sounds at once: the newest replaces the one playing, and one
// still waiting for its check.
TEST_F(PlayingSounds, ANewSoundReplacesTheOnePlaying)
{
    const QUrl long_ = tone(30);
    player->play(long_);
    ASSERT_TRUE(waitUntil([&] { return sinkInputs->live() == 1; }));
    // Two requests in a row may add only one stream: appeared goes from 1 to 2 and not to 3.
    player->play(long_);
    player->play(long_);
    EXPECT_TRUE(waitUntil([&] { return sinkInputs->appeared == 2 && sinkInputs->live() == 1; }));
    player->play(long_);
    EXPECT_TRUE(waitUntil([&] { return sinkInputs->appeared == 3 && sinkInputs->live() == 1; }));
    // Follows the order of the server's events, so 1 means that each old stream was removed before
    // the next one was added.
    EXPECT_EQ(sinkInputs->mostAtOnce, 1);
    player->stop();
}

// A server that goes away is said to be lost once; the next sound connects
// again once it is back.
TEST_F(PlayingSounds, TheNextSoundReconnectsToAServerThatCameBack)
{
    auto log = std::make_shared<MemoryLogSink>();
    Logger::setSink(log);
    // A server for this test alone, because the suite's own has to stay up for the other tests.
    PrivatePulseServer server;
    ASSERT_TRUE(server.start());
    PulseSoundPlayer own(server.address());
    const QUrl sound = tone(30);
    {
        // This watcher goes before the server does. A context that has lost its server can't
        // connect again, so a new watcher is made after the restart.
        SinkInputs inputs(server.address());
        ASSERT_TRUE(inputs.waitReady());
        own.play(sound);
        ASSERT_TRUE(waitUntil([&] { return inputs.live() == 1; }));
    }
    server.stop();
    // Nothing calls stop here, so the player has to notice the loss by itself.
    EXPECT_TRUE(waitUntil([&] { return !own.isPlaying(); }));
    own.play(sound); // no server now: nothing to wait for
    EXPECT_TRUE(waitUntil([&] { return !own.isPreparing() && !own.isPlaying(); }));

    ASSERT_TRUE(server.start());
    SinkInputs inputs(server.address());
    ASSERT_TRUE(inputs.waitReady());
    own.play(sound);
    EXPECT_TRUE(waitUntil([&] { return inputs.live() == 1; }));
    own.stop();
    EXPECT_TRUE(waitUntil([&] { return inputs.live() == 0; }));
    Logger::setSink(nullptr);
    // The sound tried while the server was down must not be logged as a second loss.
    EXPECT_EQ(entriesWith(*log, "Lost the audio server"), 1);
}
