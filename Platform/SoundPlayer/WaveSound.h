#pragma once

#include <QByteArray>
#include <QString>

#include <pulse/channelmap.h>
#include <pulse/sample.h>

#include <optional>

namespace orvane {

// The sound of a WAV file, as the audio server takes it: uncompressed
// samples (8-bit unsigned, 16/24/32-bit signed or 32-bit float, little
// endian, as the file holds them), any rate and channel count libpulse
// takes, channels in WAV order. Compressed files and files whose chunk
// sizes run past their end (truncated, or lying) are refused with the
// reason; bytes after the RIFF chunk and a trailing partial frame are
// ignored.
struct WaveSound {
    pa_sample_spec spec{};
    pa_channel_map map{};
    QByteArray samples; // whole frames, at least one

    struct Decoded;
    static Decoded decode(const QByteArray &file);
};

// Whether the bytes begin as a RIFF/WAVE file.
bool isWaveHead(const QByteArray &head);

struct WaveSound::Decoded {
    std::optional<WaveSound> sound;
    QString refusal; // why there is no sound
};

} // namespace orvane
