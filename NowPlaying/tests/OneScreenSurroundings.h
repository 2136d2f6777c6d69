#pragma once

#include "NowPlaying/Model/NowPlayingModel.h"
#include "Platform/Screens/tests/FakeScreenProvider.h"
#include "Platform/Shortcuts/tests/FakeShortcutService.h"
#include "Platform/Workspace/tests/InMemoryWorkspace.h"

namespace orvane {

// What a model on real players needs around it: one screen (1, the active
// one), the four shortcuts never pressed, and no frontmost app.
struct OneScreenSurroundings {
    OneScreenSurroundings()
    {
        screens.setScreens({FakeScreenProvider::makeScreen(1, QRectF(0, 0, 1920, 1080), true)});
        screens.setMain(1);
    }

    // The model's services with these; players and keys are the caller's.
    NowPlayingServices services()
    {
        NowPlayingServices s;
        s.shortcuts = &shortcuts;
        s.workspace = &workspace;
        return s;
    }

    FakeScreenProvider screens;
    ScreenProviderScope screenScope{screens};
    FakeShortcutService shortcuts;
    InMemoryWorkspace workspace;
};

} // namespace orvane
