#include "Platform/SoundPlayer/SoundPlayer.h"

#include "Platform/AudioSystem/tests/PulseTestSupport.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;

namespace {
// A mono 16-bit tone of the given length.
QString writeTone(const QString &path, double seconds)
{
    const int rate = 22050, samples = int(rate * seconds);
    QByteArray data;
    for (int i = 0; i < samples; ++i) {
        const qint16 s = qint16(8000 * std::sin(2 * M_PI * 440 * i / rate));
        data.append(reinterpret_cast<const char *>(&s), 2);
    }
    auto le32 = [](quint32 v) {
        v = qToLittleEndian(v);
        return QByteArray(reinterpret_cast<const char *>(&v), 4);
    };
    auto le16 = [](quint16 v) {
        v = qToLittleEndian(v);
        return QByteArray(reinterpret_cast<const char *>(&v), 2);
    };
    QByteArray wav = "RIFF" + le32(36 + data.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(rate)
        + le32(rate * 2) + le16(2) + le16(16) + "data" + le32(data.size()) + data;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(wav);
    return path;
}

int streamsOnServer(const QString &server)
{
    const auto out = test::pactl(server, {"list", "short", "sink-inputs"});
    return out ? int(out->split('\n', Qt::SkipEmptyParts).size()) : -1;
}
} // namespace

TEST(SoundPlayer, OnlyRegularWaveFilesMakeAPlayer)
{
    QTemporaryDir dir;
    const QUrl tone = QUrl::fromLocalFile(writeTone(dir.filePath("tone.wav"), 0.1));
    QFile text(dir.filePath("notes.wav"));
    text.open(QIODevice::WriteOnly);
    text.write("not a sound at all");
    text.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.wav"));
    ASSERT_TRUE(QFile::link(tone.toLocalFile(), dir.filePath("link.wav")));

    const std::vector<std::pair<QUrl, bool>> cases = {
        {tone, true},
        {QUrl::fromLocalFile(dir.filePath("link.wav")), true}, // a link to a sound is fine
        {QUrl("qrc:/SoundPlayerTests/missing.wav"), false},
        {QUrl::fromLocalFile(dir.filePath("notes.wav")), false},
        {QUrl::fromLocalFile(dir.filePath("missing.wav")), false},
        {QUrl::fromLocalFile(dir.filePath("folder.wav")), false},
        {QUrl::fromLocalFile("/dev/zero"), false},
        {QUrl::fromLocalFile("/dev/null"), false},
        {QUrl("https://example.invalid/sound.wav"), false},
    };
    {
        QtSoundPlayer player;
        for (const auto &[url, readable] : cases) {
            EXPECT_EQ(SoundPlayer::isReadableSound(url), readable) << url.toString().toStdString();
            player.play(url);
            ASSERT_TRUE(test::waitUntil([&] { return !player.isPreparing(); }));
            EXPECT_EQ(player.hasPlayer(), readable) << url.toString().toStdString();
        }
        player.stop(); // without a player: nothing happens
    }
    // A player let go while its sound still loads is deleted only once the
    // loading is over, never under Qt's sample loader.
    EXPECT_TRUE(test::waitUntil([] { return QtSoundPlayer::effectsAlive() == 0; }, 5000));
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
    std::thread rescue([&] {
        std::unique_lock lock(mutex);
        if (!done.wait_for(lock, std::chrono::seconds(2), [&] { return finished; }))
            if (const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK); fd >= 0)
                ::close(fd);
    });

    QtSoundPlayer player;
    QElapsedTimer timer;
    timer.start();
    player.play(QUrl::fromLocalFile(QString::fromLocal8Bit(fifo)));
    bool timerFired = false;
    QTimer::singleShot(0, [&] { timerFired = true; });
    const bool loopRuns = test::waitUntil([&] { return timerFired; }, 1000);
    const qint64 elapsed = timer.elapsed();
    const bool checked = test::waitUntil([&] { return !player.isPreparing(); }, 1000);
    {
        std::lock_guard lock(mutex);
        finished = true;
    }
    done.notify_one();
    rescue.join();

    EXPECT_TRUE(loopRuns);
    EXPECT_LT(elapsed, 1000);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(player.hasPlayer());
    EXPECT_FALSE(SoundPlayer::isReadableSound(QUrl::fromLocalFile(QString::fromLocal8Bit(fifo))));
}

TEST(SoundPlayer, TheNewestRequestWinsOverACheckStillRunning)
{
    QTemporaryDir dir;
    const QUrl tone = QUrl::fromLocalFile(writeTone(dir.filePath("tone.wav"), 0.1));
    {
        QtSoundPlayer player;
        player.play(tone);
        player.play(QUrl::fromLocalFile(dir.filePath("missing.wav")));
        ASSERT_TRUE(test::waitUntil([&] { return !player.isPreparing(); }));
        EXPECT_FALSE(player.hasPlayer());

        player.play(tone);
        player.stop(); // before the check is done: no sound after all
        ASSERT_TRUE(test::waitUntil([&] { return !player.isPreparing(); }));
        EXPECT_FALSE(player.hasPlayer());
    }
    EXPECT_TRUE(test::waitUntil([] { return QtSoundPlayer::effectsAlive() == 0; }, 5000));
}

TEST(SoundPlayer, PlaysThroughTheAudioServerAndStops)
{
    const QString why = test::pulseUnavailableReason();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString server = test::sharedPulseServer();
    QTemporaryDir dir;
    const QUrl tone = QUrl::fromLocalFile(writeTone(dir.filePath("tone.wav"), 3));
    const int before = streamsOnServer(server);

    {
        QtSoundPlayer player;
        player.play(tone);
        ASSERT_TRUE(test::waitUntil([&] { return player.effect() != nullptr; }));
        ASSERT_TRUE(test::waitUntil([&] { return player.effect()->isPlaying(); }));
        EXPECT_TRUE(test::waitUntil([&] { return streamsOnServer(server) > before; }));

        player.stop();
        EXPECT_FALSE(player.effect()->isPlaying());
        // A new sound replaces the player and starts from the beginning.
        player.play(tone);
        EXPECT_TRUE(test::waitUntil([&] { return player.effect() && player.effect()->isPlaying(); }));
    }
    // Letting the player go stops its sound and frees it; its stream leaves the server.
    EXPECT_TRUE(test::waitUntil([] { return QtSoundPlayer::effectsAlive() == 0; }, 5000));
    EXPECT_TRUE(test::waitUntil([&] { return streamsOnServer(server) <= before; }, 5000));
}
