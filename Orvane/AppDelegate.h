#pragma once

#include "Async/Clock.h"
#include "Async/Stream.h"
#include "Loggable/Loggable.h"
#include "Orvane/HUDWindows/SharedHUDState.h"
#include "Orvane/HUDWindows/WindowCreator.h"
#include "OrvaneCore/HUDModelTypes.h"
#include "Platform/RecordStore/RecordStore.h"
#include "Platform/Screens/ScreenProvider.h"

#include <QObject>

#include <deque>
#include <memory>
#include <optional>

namespace orvane {

class NotchHotZones;

// The app's delegate: what every HUD window shares (the HUD being edited,
// the one compact HUD on screen, the windows), the launch sequence, and the
// answers to a reopen and to quitting.
class MenuCommands;
class StatusItem;

class AppDelegate : public QObject, public SharedHUDState, public Loggable<AppDelegate> {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("AppDelegate"); }

    explicit AppDelegate(Clock &clock = Clock::main(), QObject *parent = nullptr);
    ~AppDelegate() override;

    std::unique_ptr<WindowCreator> windowCreator;

    // Onboarding at the first launch, migrations, the last Focus filter, the
    // native-OSD manager, the tray icon, a window per screen, display
    // changes as they come, then the usage record.
    void applicationDidFinishLaunching();
    // Another launch of the app: the settings window comes up.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // Hands Lunar its OSD back and lets the desktop's own OSD show again.
    void applicationWillTerminate();

    // The settings changes of the versions since the last launch.
    static void migrateSettings();

    // The tray icon, while "Show Menubar Icon" is on.
    StatusItem *statusItem() const { return m_statusItem.get(); }
    MenuCommands &menuCommands() const { return *m_menuCommands; }

    // This installation's record in the local record store.
    static void updateDeviceInfoRecord();
    static void updateDeviceInfoRecord(RecordStore &store, const QString &recordFolder);
    static QString deviceRecordName();

private:
    void followStatusItemSetting();
    void followDisplayChanges();
    void takeNextDisplayChange();
    void handleDisplayChange(const DisplayReconfiguration &change);
    void addWindowAfterRetry(DisplayID display);

    Clock &m_clock;
    std::unique_ptr<MenuCommands> m_menuCommands;
    std::unique_ptr<StatusItem> m_statusItem;
    Subscription m_statusItemTask;
    Subscription m_displayChangesTask;
    std::unique_ptr<NotchHotZones> m_notchZones;
    std::deque<DisplayReconfiguration> m_pendingDisplayChanges;
    bool m_waitingForDisplay = false;
    ScopedTask m_displayRetry;
};

} // namespace orvane
