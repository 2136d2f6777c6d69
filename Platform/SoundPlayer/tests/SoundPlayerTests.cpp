#include "Platform/SoundPlayer/SoundPlayer.h"

#include "Platform/AudioSystem/tests/PulseTestSupport.h"
#include "TestSupport/TestSupport.h"

#include <QFile>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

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
    auto le32 = [](quint32 v) { v = qToLittleEndian(v); return QByteArray(reinterpret_cast<const char *>(&v), 4); };
    auto le16 = [](quint16 v) { v = qToLittleEndian(v); return QByteArray(reinterpret_cast<const char *>(&v), 2); };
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

TEST(SoundPlayer, OnlyWaveFilesMakeAPlayer)
{
    QTemporaryDir dir;
    const QUrl tone = QUrl::fromLocalFile(writeTone(dir.filePath("tone.wav"), 0.1));
    QFile text(dir.filePath("notes.wav"));
    text.open(QIODevice::WriteOnly);
    text.write("not a sound at all");
    text.close();

    const std::vector<std::pair<QUrl, bool>> cases = {
        {tone, true},
        {QUrl::fromLocalFile(dir.filePath("notes.wav")), false},
        {QUrl::fromLocalFile(dir.filePath("missing.wav")), false},
        {QUrl("https://example.invalid/sound.wav"), false},
    };
    {
        QtSoundPlayer player;
        for (const auto &[url, readable] : cases) {
            EXPECT_EQ(SoundPlayer::isReadableSound(url), readable) << url.toString().toStdString();
            player.play(url);
            EXPECT_EQ(player.hasPlayer(), readable) << url.toString().toStdString();
        }
        player.stop(); // without a player: nothing happens
    }
    // A player let go while its sound still loads is deleted only once the
    // loading is over, never under Qt's sample loader.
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
        ASSERT_TRUE(player.effect());
        ASSERT_TRUE(test::waitUntil([&] { return player.effect()->isPlaying(); }));
        EXPECT_TRUE(test::waitUntil([&] { return streamsOnServer(server) > before; }));

        player.stop();
        EXPECT_FALSE(player.effect()->isPlaying());
        // A new sound replaces the player and starts from the beginning.
        player.play(tone);
        EXPECT_TRUE(test::waitUntil([&] { return player.effect()->isPlaying(); }));
    }
    // Letting the player go stops its sound and frees it; its stream leaves the server.
    EXPECT_TRUE(test::waitUntil([] { return QtSoundPlayer::effectsAlive() == 0; }, 5000));
    EXPECT_TRUE(test::waitUntil([&] { return streamsOnServer(server) <= before; }, 5000));
}
