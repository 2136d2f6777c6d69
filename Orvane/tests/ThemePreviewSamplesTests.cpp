/*
 * Checks that the theme preview's samples follow their sources: one symbol per known device model
 * in the same order, the main clock, and random numbers from 0 to 1 inclusive.
 */
#include "Orvane/Settings/ThemePreviewSamples.h"

#include "Audio/OutputDeviceIdentification.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(ThemePreviewSamples, EveryHeadphoneModelsSymbolInOrderAndAUniformSource)
{
    const PreviewSamples samples = themePreviewSamples();
    const auto &models = AppleAudioDevices::allCases();
    // Has to stop the test on a mismatch, because the loop indexes the symbols by the number of
    // models.
    ASSERT_EQ(samples.deviceSymbols.size(), qsizetype(models.size()));
    for (size_t i = 0; i < models.size(); ++i)
        EXPECT_EQ(samples.deviceSymbols[qsizetype(i)], AppleAudioDevices::symbolName(models[i]));
    EXPECT_EQ(samples.clock, &Clock::main());
    ASSERT_TRUE(samples.random);
    for (int i = 0; i < 100; ++i) {
        const float r = samples.random();
        EXPECT_GE(r, 0.0f);
        EXPECT_LE(r, 1.0f);
    }
}
