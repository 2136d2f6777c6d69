/*
 * Turns the bytes of a WAV file into samples with a spec and a channel map, or into a reason for
 * refusing them. decode checks the head and the RIFF size, then walks the chunks, and readFormat
 * has to fill the spec before the data chunk is reached. le16 and le32 check no bounds, so their
 * callers first make sure that the bytes are there.
 */
#include "Platform/SoundPlayer/WaveSound.h"

#include <QtEndian>

namespace orvane {

namespace {
constexpr quint16 pcmTag = 0x0001;
constexpr quint16 floatTag = 0x0003;
constexpr quint16 extensibleTag = 0xFFFE;
// WAVE_FORMAT_EXTENSIBLE's sub-format GUID after its first two bytes (the
// plain format tag).
constexpr char subFormatTail[] = "\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71";

quint16 le16(const QByteArray &b, qint64 at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}
quint32 le32(const QByteArray &b, qint64 at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

WaveSound::Decoded refused(const QString &why)
{
    return {std::nullopt, why};
}

std::optional<pa_sample_format_t> sampleFormat(quint16 tag, quint16 bits)
{
    if (tag == floatTag)
        return bits == 32 ? std::optional(PA_SAMPLE_FLOAT32LE) : std::nullopt;
    if (tag != pcmTag)
        return std::nullopt;
    switch (bits) {
    case 8: return PA_SAMPLE_U8;
    case 16: return PA_SAMPLE_S16LE;
    case 24: return PA_SAMPLE_S24LE;
    case 32: return PA_SAMPLE_S32LE;
    default: return std::nullopt;
    }
}

// The "fmt " chunk's body: the sample spec, or why not.
std::optional<pa_sample_spec> readFormat(const QByteArray &file, qint64 at, quint32 size, QString &why)
{
    if (size < 16) {
        why = QStringLiteral("its format chunk is too short");
        return std::nullopt;
    }
    quint16 tag = le16(file, at);
    const quint16 channels = le16(file, at + 2);
    const quint32 rate = le32(file, at + 4);
    const quint16 blockAlign = le16(file, at + 12);
    const quint16 bits = le16(file, at + 14);
    if (tag == extensibleTag) {
        // The size test comes first, so that the reads after it stay inside the chunk: 16 basic
        // bytes and 24 of extension.
        if (size < 40 || le16(file, at + 16) < 22
            || file.mid(at + 26, sizeof subFormatTail - 1) != QByteArray(subFormatTail, sizeof subFormatTail - 1)) {
            why = QStringLiteral("its extensible format is unknown");
            return std::nullopt;
        }
        tag = le16(file, at + 24);
    }
    const auto format = sampleFormat(tag, bits);
    if (!format) {
        why = QStringLiteral("it is compressed or of an unknown format (format %1, %2 bits)").arg(tag).arg(bits);
        return std::nullopt;
    }
    const pa_sample_spec spec{*format, rate, quint8(channels)};
    // The spec keeps channels in eight bits, where 257 would become 1, so the full count is tested
    // too.
    if (channels > PA_CHANNELS_MAX || !pa_sample_spec_valid(&spec)) {
        why = QStringLiteral("%1 channels at %2 Hz can't be played").arg(channels).arg(rate);
        return std::nullopt;
    }
    // decode cuts the samples by pa_frame_size, so a file that counts its frames differently would
    // be split in the wrong places.
    if (blockAlign != pa_frame_size(&spec)) {
        why = QStringLiteral("its frames are %1 bytes, not %2").arg(blockAlign).arg(pa_frame_size(&spec));
        return std::nullopt;
    }
    return spec;
}
} // namespace

bool isWaveHead(const QByteArray &head)
{
    return head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

WaveSound::Decoded WaveSound::decode(const QByteArray &file)
{
    if (!isWaveHead(file))
        return refused(QStringLiteral("it is not a WAV file"));
    // The RIFF size leaves out its own 8-byte header. The sum is 64 bits wide, so 0xFFFFFFFF gives
    // 4294967303 and doesn't wrap to a small number.
    const qint64 end = 8 + qint64(le32(file, 4));
    if (end > file.size())
        return refused(QStringLiteral("it is truncated (%1 bytes of %2)").arg(file.size()).arg(end));
    std::optional<pa_sample_spec> spec;
    for (qint64 at = 12; at + 8 <= end;) {
        const QByteArray id = file.mid(at, 4);
        const quint32 size = le32(file, at + 4);
        const qint64 body = at + 8;
        if (body + size > end)
            return refused(QStringLiteral("its \"%1\" chunk runs past its end").arg(QString::fromLatin1(id)));
        if (id == "fmt ") {
            QString why;
            spec = readFormat(file, body, size, why);
            if (!spec)
                return refused(why);
        } else if (id == "data") {
            if (!spec)
                return refused(QStringLiteral("its samples come before their format"));
            const qint64 frame = qint64(pa_frame_size(&*spec));
            // Rounds down to whole frames: 10 bytes of 16-bit stereo, at 4 bytes a frame, keep 8.
            const qint64 bytes = size / frame * frame;
            if (bytes == 0)
                return refused(QStringLiteral("it holds no sound"));
            WaveSound sound;
            sound.spec = *spec;
            pa_channel_map_init_extend(&sound.map, spec->channels, PA_CHANNEL_MAP_WAVEEX);
            sound.samples = file.mid(body, bytes);
            return {std::move(sound), {}};
        }
        // Chunks start at even offsets, so an odd size is followed by a pad byte: a chunk of size
        // 3 at 12 puts the next one at 12 + 8 + 3 + 1 = 24.
        at = body + size + (size & 1);
    }
    return refused(QStringLiteral("it holds no samples"));
}

} // namespace orvane
