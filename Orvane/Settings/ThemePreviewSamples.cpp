/*
 * Fills a new PreviewSamples on each call, with the shared main clock held by address and one
 * symbol added per device model.
 */
#include "Orvane/Settings/ThemePreviewSamples.h"

#include "Audio/OutputDeviceIdentification.h"

namespace orvane {

PreviewSamples themePreviewSamples()
{
    PreviewSamples samples;
    samples.clock = &Clock::main();
    samples.random = uniformRandom();
    for (AppleAudioDevice device : AppleAudioDevices::allCases())
        samples.deviceSymbols << AppleAudioDevices::symbolName(device);
    return samples;
}

} // namespace orvane
