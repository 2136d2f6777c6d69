#pragma once

#include "Async/Clock.h"
#include "Async/Stream.h"
#include "Loggable/Loggable.h"
#include "Orvane/WindowCreator.h"
#include "OrvaneCore/HUDModelTypes.h"
#include "Platform/Screens/ScreenProvider.h"

#include <QObject>

#include <deque>
#include <memory>
#include <optional>

namespace orvane {

// The app's delegate: what every HUD window shares (the HUD being edited,
// the one compact HUD on screen, the windows), the launch sequence, and the
// answers to a reopen and to quitting.
class AppDelegate : public QObject, public Loggable<AppDelegate> {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("AppDelegate"); }

    explicit AppDelegate(Clock &clock = Clock::main(), QObject *parent = nullptr);
    ~AppDelegate() override;

    // The HUD kind the settings window is positioning, if any.
    Published<std::optional<HUDKind>> editMode;
    // The bar HUD made visible last, on any screen.
    Published<std::optional<BarHUDKind>> currentVisibleSmallHUD;
    std::unique_ptr<WindowCreator> windowCreator;

    // Migrations, the native-OSD manager, a window per screen, then display
    // changes as they come.
    void applicationDidFinishLaunching();
    // Another launch of the app: the settings window comes up.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // Hands Lunar its OSD back and lets the desktop's own OSD show again.
    void applicationWillTerminate();

    // The settings changes of the versions since the last launch.
    static void migrateSettings();

private:
    void followDisplayChanges();
    void takeNextDisplayChange();
    void handleDisplayChange(const DisplayReconfiguration &change);
    void addWindowAfterRetry(DisplayID display);

    Clock &m_clock;
    Subscription m_displayChangesTask;
    std::deque<DisplayReconfiguration> m_pendingDisplayChanges;
    bool m_waitingForDisplay = false;
    ScopedTask m_displayRetry;
};

} // namespace orvane
