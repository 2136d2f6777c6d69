#pragma once

#include "Async/tests/ManualClock.h"
#include "BarHUD/BarHUD.h"
#include "BarHUD/BarHUDModel.h"
#include "OrvaneCore/CoreSettings.h"
#include "Platform/Accessibility/tests/FakeAccessibilityTrust.h"
#include "Platform/KeySource/tests/FakeKeySource.h"
#include "Platform/Screens/tests/FakeScreenProvider.h"
#include "Platform/SettingsOpener/tests/FakeSettingsOpener.h"
#include "TestSupport/StreamRecorder.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace orvane::test {

// What every bar-HUD model test stands on: two screens (1 the active one, 2
// beside it), a fake keyboard behind a key manager, settings panes opened in
// memory, fresh settings and time on a manual clock.
class BarHUDTest : public ::testing::Test {
protected:
    BarHUDTest()
    {
        screens.setScreens({FakeScreenProvider::makeScreen(1, QRectF(0, 0, 1920, 1080), true),
                            FakeScreenProvider::makeScreen(2, QRectF(1920, 0, 1920, 1080))});
        screens.setMain(1);
    }

    // A kind's services with the shared ones filled in.
    template <class Services>
    Services barServices()
    {
        Services s;
        s.keys = &keyManager;
        s.settingsOpener = &opener;
        s.clock = &clock.clock;
        return s;
    }

    static KeyManager::MediaKeyEvent down(MediaKey key, std::optional<quint8> modifiers = std::nullopt)
    {
        return {key, true, modifiers ? std::optional<KeyModifiers>(KeyModifiers{*modifiers}) : std::nullopt};
    }
    static KeyManager::MediaKeyEvent up(MediaKey key) { return {key, false, std::nullopt}; }

    TempConfigHome home;
    ManualClockScope clock;
    FakeScreenProvider screens;
    ScreenProviderScope screenScope{screens};
    FakeSettingsOpener opener;
    FakeAccessibilityTrust trust{true};
    PermissionsManager permissions{trust, opener, clock.clock};
    FakeKeyDesk desk;
    KeyManager keyManager{permissions, desk.factory(), clock.clock};
};

// A kind's stage with its container: the container's content only records
// the environments it is handed, and the Focus filter is the test's own.
template <class Stage, class HUD>
class WithContainer : public Stage {
protected:
    using Services = typename std::remove_reference_t<decltype(std::declval<HUD &>().model())>::Services;

    std::unique_ptr<HUD> makeContainer(DisplayID screen, Services services)
    {
        return std::make_unique<HUD>(
            screen, false,
            [this](Stream<HUDEnvironment> environment) {
                contentSubscription = seen.subscribe(environment);
                return new QObject;
            },
            std::move(services), focus);
    }

    FocusFilterManager focus;
    Recorder<HUDEnvironment> seen;
    Subscription contentSubscription;
};

} // namespace orvane::test
