/*
 * Tests WaveSound::decode on WAV files built in memory, without an audio server. One table pairs
 * files with the spec and the samples they must give, the other pairs damaged or unplayable files
 * with words from the refusal. Many of the bad files are a good one with a field patched at the
 * offsets listed for waveFile, so a change to that layout has to be carried over to the numbers
 * here.
 */
#include "Platform/SoundPlayer/WaveSound.h"

#include "Platform/SoundPlayer/tests/WaveFiles.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {
// WAVE_FORMAT_EXTENSIBLE's extra: valid bits, channel mask, sub-format GUID.
QByteArray extensible(quint16 tag, quint16 validBits)
{
    // These 24 bytes make the format chunk 16 + 24 = 40 long, the least that decode takes for this
    // tag. The leading 22 counts the bytes after itself.
    return le16(22) + le16(validBits) + le32(0) + le16(tag)
        + QByteArray("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
}

// The chunk goes before the format chunk; the RIFF size grows with it.
QByteArray withChunkFirst(QByteArray file, const QByteArray &chunk)
{
    // Offset 12 is where the first chunk starts, right after "WAVE".
    file.insert(12, chunk);
    return patched(file, 4, le32(quint32(file.size() - 8)));
}
} // namespace

TEST(WaveSound, DecodesEveryUncompressedFormat)
{
    struct Case {
        const char *name;
        QByteArray file;
        pa_sample_format_t format;
        quint32 rate;
        quint8 channels;
        QByteArray samples;
    };
    // Twelve bytes divide evenly into the frames of 1, 2, 4 and 6 bytes they are used for, so none
    // of those cases loses a tail.
    const QByteArray twelve(12, '\x01');
    const QByteArray frames8(16, '\x7f');
    // The case of 24 bits in 32 expects S32LE, because decode goes by the size of the container
    // and doesn't read the number of valid bits.
    const std::vector<Case> cases = {
        {"16-bit mono", waveFile({}, twelve), PA_SAMPLE_S16LE, 22050, 1, twelve},
        {"8-bit", waveFile({.bits = 8}, twelve), PA_SAMPLE_U8, 22050, 1, twelve},
        {"24-bit stereo", waveFile({.channels = 2, .rate = 48000, .bits = 24}, twelve), PA_SAMPLE_S24LE, 48000, 2, twelve},
        {"32-bit", waveFile({.rate = 8000, .bits = 32}, twelve), PA_SAMPLE_S32LE, 8000, 1, twelve},
        {"32-bit float", waveFile({.tag = 3, .bits = 32}, twelve), PA_SAMPLE_FLOAT32LE, 22050, 1, twelve},
        {"extensible float, 6 channels at 96 kHz",
         waveFile({.tag = 0xFFFE, .channels = 6, .rate = 96000, .bits = 32}, QByteArray(48, '\x02'), extensible(3, 32)),
         PA_SAMPLE_FLOAT32LE, 96000, 6, QByteArray(48, '\x02')},
        {"extensible 24 bits in 32", waveFile({.tag = 0xFFFE, .channels = 2, .bits = 32}, frames8, extensible(1, 24)),
         PA_SAMPLE_S32LE, 22050, 2, frames8},
        // A trailing partial frame is left out.
        {"partial frame", waveFile({.channels = 2, .bits = 16}, QByteArray(10, '\x03')), PA_SAMPLE_S16LE, 22050, 2,
         QByteArray(8, '\x03')},
        // Chunks before the samples (an odd one with its pad byte) are passed over.
        {"other chunks", withChunkFirst(waveFile({}, twelve), "LIST" + le32(3) + "abc" + QByteArray(1, '\0')),
         PA_SAMPLE_S16LE, 22050, 1, twelve},
        // Bytes after the RIFF chunk are not part of the sound.
        {"bytes after the file", waveFile({}, twelve) + "junk", PA_SAMPLE_S16LE, 22050, 1, twelve},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = WaveSound::decode(c.file);
        // Stops the test here on a refusal, because the lines below reach into the sound.
        ASSERT_TRUE(decoded.sound) << decoded.refusal.toStdString();
        EXPECT_EQ(decoded.sound->spec.format, c.format);
        EXPECT_EQ(decoded.sound->spec.rate, c.rate);
        EXPECT_EQ(decoded.sound->spec.channels, c.channels);
        EXPECT_EQ(decoded.sound->map.channels, c.channels);
        // Compares the length along with the bytes, so a partial frame or trailing junk that
        // slipped in would show.
        EXPECT_EQ(decoded.sound->samples, c.samples);
    }
}

// Whatever is refused gives a reason and no sound, and nothing reads past the
// end of the bytes (the sanitizer builds would say so).
TEST(WaveSound, RefusesWhatItCannotPlayWithAReason)
{
    const QByteArray samples(12, '\x01');
    // 44 bytes of headers and 12 of samples make 56, so the RIFF size says 48.
    const QByteArray good = waveFile({}, samples);
    struct Case {
        const char *name;
        QByteArray file;
        const char *reason; // a part of the refusal
    };
    // A cut file already fails at the RIFF size. To get as far as the chunk test, a chunk has to
    // lie while the RIFF size still fits, as with a data size of 1000 for 12 bytes. In "no
    // samples" the file is cut to 36 bytes and its RIFF size set to 28, so the walk ends cleanly
    // after the format chunk at 12 + 8 + 16 = 36.
    const std::vector<Case> cases = {
        {"empty", {}, "not a WAV file"},
        {"text", "not a sound at all, just some text", "not a WAV file"},
        {"RIFF but not WAVE", patched(good, 8, "AVI "), "not a WAV file"},
        {"header only", good.left(12), "truncated"},
        {"IMA ADPCM", waveFile({.tag = 0x11, .bits = 4}, samples), "compressed"},
        {"MP3", waveFile({.tag = 0x55, .bits = 0}, samples), "compressed"},
        {"64-bit float", waveFile({.tag = 3, .bits = 64}, QByteArray(16, '\0')), "compressed or of an unknown format"},
        {"12-bit", waveFile({.bits = 12}, samples), "unknown format"},
        {"extensible of another kind",
         waveFile({.tag = 0xFFFE, .bits = 16}, samples, extensible(1, 16).replace(12, 2, QByteArray("\x11\x11", 2))),
         "extensible"},
        {"extensible too short", waveFile({.tag = 0xFFFE, .bits = 16}, samples), "extensible"},
        {"truncated samples", good.left(good.size() - 4), "truncated"},
        {"data size past the end", patched(patched(good, 40, le32(1000)), 4, le32(good.size() - 8)), "runs past"},
        {"format size past the end", patched(good, 16, le32(0xFFFFFFF0)), "runs past"},
        {"RIFF size past the end", patched(good, 4, le32(0xFFFFFFFF)), "truncated"},
        {"format chunk too short", patched(good, 16, le32(14)), "too short"},
        {"no channels", waveFile({.channels = 0}, samples), "0 channels"},
        {"too many channels", waveFile({.channels = 40}, QByteArray(80, '\0')), "40 channels"},
        {"no rate", waveFile({.rate = 0}, samples), "at 0 Hz"},
        {"frame size lies", patched(good, 32, le16(4)), "frames are 4 bytes"},
        {"samples before the format", withChunkFirst(good.left(36), good.mid(36)), "before their format"},
        {"no samples", good.left(36).replace(4, 4, le32(28)), "no samples"},
        {"less than a frame", waveFile({.channels = 2, .bits = 16}, QByteArray(3, '\0')), "no sound"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = WaveSound::decode(c.file);
        EXPECT_FALSE(decoded.sound);
        // The words show that the intended check refused the file and not one that comes before
        // it.
        EXPECT_TRUE(decoded.refusal.contains(QLatin1String(c.reason))) << decoded.refusal.toStdString();
    }
}
