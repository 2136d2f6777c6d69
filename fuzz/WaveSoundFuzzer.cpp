// A sound file the user chose, as the feedback sound decodes it. What it
// takes must be whole frames of a format libpulse plays, taken from inside
// the file.
#include "FuzzSupport.h"

#include "Platform/SoundPlayer/WaveSound.h"

using namespace orvane;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const WaveSound::Decoded decoded = WaveSound::decode(input);
    ORVANE_FUZZ_CHECK(decoded.sound.has_value() != !decoded.refusal.isEmpty());
    if (const auto &sound = decoded.sound) {
        ORVANE_FUZZ_CHECK(pa_sample_spec_valid(&sound->spec));
        ORVANE_FUZZ_CHECK(pa_channel_map_compatible(&sound->map, &sound->spec));
        ORVANE_FUZZ_CHECK(!sound->samples.isEmpty() && sound->samples.size() % qsizetype(pa_frame_size(&sound->spec)) == 0);
        ORVANE_FUZZ_CHECK(input.contains(sound->samples));
    }
    return 0;
}
