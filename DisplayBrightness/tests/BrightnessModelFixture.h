#pragma once

#include "BarHUD/tests/BarHUDFixture.h"
#include "BetterDisplaySupport/BetterDisplayLevelSource.h"
#include "DisplayBrightness/BrightnessModel.h"
#include "DisplayBrightness/BrightnessSettings.h"
#include "LunarSupport/LunarLevelSource.h"
#include "LunarSupport/LunarSupport.h"
#include "Platform/ScreenBrightness/tests/InMemoryScreenBrightness.h"
#include "Platform/Workspace/tests/InMemoryWorkspace.h"

namespace orvane::test {

// The shared stage, where screen 1's display (at 0.5) can change its
// brightness and screen 2's can't, with Lunar and BetterDisplay as channels
// whose running state a workspace in memory keeps.
class BrightnessModelTest : public BarHUDTest {
protected:
    static constexpr MediaKey brightnessUpKey = MediaKey::brightnessUp, brightnessDownKey = MediaKey::brightnessDown;
    using Request = InMemoryScreenBrightness::Request;

    BrightnessModelTest()
    {
        brightness.addDisplay(1, 0.5f);
        brightness.addDisplay(2, 0.8f, false);
    }

    BrightnessModel::Services services()
    {
        auto s = barServices<BrightnessModel::Services>();
        s.brightness = &brightness;
        s.outsideApps = &outsideApps;
        return s;
    }
    std::unique_ptr<BrightnessModel> makeModel(DisplayID screen = 1)
    {
        return std::make_unique<BrightnessModel>(screen, false, services());
    }

    // The changes asked of the displays since the last call.
    std::vector<Request> takeRequests()
    {
        std::vector<Request> out(brightness.requests().begin() + qsizetype(m_seenRequests), brightness.requests().end());
        m_seenRequests = brightness.requests().size();
        return out;
    }

    InMemoryScreenBrightness brightness;
    InMemoryWorkspace workspace;
    Channel<LunarCommand> lunar;
    Channel<BetterDisplaySupport::DisplayCommand> betterDisplay;
    LunarLevelSource lunarApp{[this] { return lunar.stream(); }, &workspace};
    BetterDisplayLevelSource betterDisplayApp{[this] { return betterDisplay.stream(); }, &workspace};
    ExternalLevelSources outsideApps{&lunarApp, &betterDisplayApp};

private:
    size_t m_seenRequests = 0;
};

} // namespace orvane::test
