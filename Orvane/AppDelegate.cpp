/*
 * Carries the app from launch to quit: applicationDidFinishLaunching() brings up settings, tray
 * icon, windows and display tracking, and applicationWillTerminate() gives the keys and the OSDs
 * back. Display changes pass through a queue that the subscription fills and
 * takeNextDisplayChange() empties in order, while handleDisplayChange() adds or closes a window
 * through windowCreator. As long as a retry for a screen that was not found is pending,
 * m_waitingForDisplay holds the queue still.
 */
#include "Orvane/AppDelegate.h"

#include "KeyManager/KeyManager.h"
#include "LunarSupport/LunarSupport.h"
#include "NowPlaying/Model/NowPlayingSettings.h"
#include "Orvane/HUDWindows/NativeHUDManager.h"
#include "Orvane/Onboarding/Onboarding.h"
#include "Orvane/Onboarding/OnboardingWindow.h"
#include "Orvane/Settings/AppSettings.h"
#include "Orvane/Shell/FocusFilter.h"
#include "Orvane/Shell/MenuCommands.h"
#include "Orvane/Shell/StatusItem.h"
#include "Orvane/Support/LaunchSteps.h"
#include "Orvane/Support/UsageRecord.h"
#include "Orvane/Support/VersionMigrations.h"
#include "OrvaneCore/AppActions.h"
#include "OrvaneCore/Bundle.h"
#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/Display.h"
#include "Platform/KeySource/DesktopKeyHandover.h"
#include "Platform/RecordStore/LocalRecordStore.h"
#include "ZaverAzo/NotchHotZone.h"

#include <QApplication>
#include <QStringList>
#include <QWidget>

namespace orvane {

namespace {
// One bit of a mask is enough, as both are tested with &. Leaving a mirror set counts as gaining a
// display, joining one as losing it.
constexpr quint32 addingFlags = DisplayChange::add | DisplayChange::enabled | DisplayChange::unmirror;
constexpr quint32 removingFlags = DisplayChange::remove | DisplayChange::disabled | DisplayChange::mirror;

QString windowIdentifiers()
{
    QStringList ids;
    for (const QWidget *w : QApplication::topLevelWidgets())
        ids << QStringLiteral("\"%1\"").arg(w->objectName());
    // topLevelWidgets() promises no order; sorted, the log lines of two changes can be compared.
    ids.sort();
    return QStringLiteral("[%1]").arg(ids.join(QStringLiteral(", ")));
}
} // namespace

AppDelegate::AppDelegate(Clock &clock, QObject *parent)
    : QObject(parent),
      windowCreator(std::make_unique<QtWindowCreator>()),
      m_clock(clock),
      m_menuCommands(std::make_unique<MenuCommands>())
{}

// Defaulted here and not in the header, because the unique_ptr members need the complete
// MenuCommands, StatusItem and NotchHotZones to delete them.
AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    if (shouldShowOnboarding())
        LaunchSteps::showOnboarding([] { showOnboarding(); });
    // Comes before the tray icon and the notch zones read their settings, so that they start from
    // the migrated values.
    migrateSettings();
    // A Focus that was on before the app started holds from the first HUD on.
    if (const auto filter = FFilters::current())
        filter->perform();
    NativeHUDManager::shared();
    followStatusItemSetting();
    for (const ScreenInfo &screen : ScreenProvider::current().screens())
        windowCreator->createWindow(*this, screen);
    // The loop above covers the screens present now, this the changes after it; the hasWindow()
    // test keeps a screen from getting a second window.
    followDisplayChanges();
    // Where the pointer finds each screen's virtual notch.
    m_notchZones = std::make_unique<NotchHotZones>(Keys::nowPlayingShowOnClickInNotch());
    updateDeviceInfoRecord();
}

void AppDelegate::followStatusItemSetting()
{
    m_statusItemTask = Keys::showMenuBarIcon().values().subscribe([this](bool show) {
        // The old icon goes before a new one is made, so two never stand side by side, and
        // switching off needs nothing more.
        m_statusItem.reset();
        if (!show)
            return;
        // The raw pointer holds because m_menuCommands is declared before m_statusItem and so is
        // destroyed after it.
        m_statusItem = std::make_unique<StatusItem>([commands = m_menuCommands.get()] { return commands->makeMenu(); });
    });
}

void AppDelegate::updateDeviceInfoRecord()
{
    LocalRecordStore store(LocalRecordStore::defaultFolder());
    updateDeviceInfoRecord(store, store.folder());
}

void AppDelegate::updateDeviceInfoRecord(RecordStore &store, const QString &recordFolder)
{
    // The installation's ID comes from recordFolder, not from the store, so a caller must pass two
    // that belong together.
    UsageRecord::update(store, UsageRecord::installationID(recordFolder));
}

QString AppDelegate::deviceRecordName()
{
    return UsageRecord::recordName(UsageRecord::installationID(LocalRecordStore::defaultFolder()));
}

bool AppDelegate::applicationShouldHandleReopen(bool)
{
    AppActions::openSettings();
    return true;
}

// sharedIfMade() is asked below so that quitting does not create a key manager just to switch it
// off.
void AppDelegate::applicationWillTerminate()
{
    LunarSupport::restoreLunarOSD();
    NativeHUDManager::shared().unhide();
    // The keys are let go of first, so that the desktop's daemon can take
    // them again once its bindings are back.
    if (KeyManager *keys = KeyManager::sharedIfMade())
        keys->setEnabled(false);
    DesktopKeyHandover::system().giveBackAll();
}

void AppDelegate::migrateSettings()
{
    // The old version must be read before the next line overwrites it, or the steps would be
    // judged against the version now running.
    VersionMigrations::run(Keys::lastInstalledVersion().get(), VersionMigrations::steps(), logger());
    Keys::lastInstalledVersion().set(Bundle::main().shortVersion());
}

// ---- Display changes, one at a time ----

void AppDelegate::followDisplayChanges()
{
    m_displayChangesTask = Display::reconfigurations().subscribe([this](const DisplayReconfiguration &change) {
        // Notices with the begin flag never reach the queue, so they cause neither log lines nor
        // window changes.
        if (change.flags & DisplayChange::beginConfiguration)
            return;
        m_pendingDisplayChanges.push_back(change);
        takeNextDisplayChange();
    });
}

void AppDelegate::takeNextDisplayChange()
{
    // Handling a change may set m_waitingForDisplay, which ends the loop with the rest still
    // queued. If display 2 is added but not found, and then removed, the removal waits: the retry
    // runs first, then the window it may have made is closed.
    while (!m_waitingForDisplay && !m_pendingDisplayChanges.empty()) {
        // Copied, since pop_front() would leave a reference dangling.
        const DisplayReconfiguration change = m_pendingDisplayChanges.front();
        m_pendingDisplayChanges.pop_front();
        handleDisplayChange(change);
    }
}

// Adding is tried first. A change with flags of both kinds opens a window if the display has none;
// if it has one, the change falls through to the removing test and closes it.
void AppDelegate::handleDisplayChange(const DisplayReconfiguration &change)
{
    logger().notice(QStringLiteral("App Windows %1").arg(windowIdentifiers()));
    logger().notice(QStringLiteral("Display Change: %1 %2").arg(change.display).arg(Display::description(change.flags)));
    // No desktop screen reports a camera notch: the notch zones follow the
    // screens on their own.

    if ((change.flags & addingFlags) && !windowCreator->hasWindow(change.display)) {
        if (const auto screen = screenWithDisplayID(change.display)) {
            logger().notice(QStringLiteral("Adding new window for Display %1").arg(change.display));
            windowCreator->createWindow(*this, *screen);
            return;
        }
        logger().notice(QStringLiteral("Display with ID %1 not found, trying again in a second...").arg(change.display));
        m_waitingForDisplay = true;
        // The ID is captured by value because `change` refers to a local of
        // takeNextDisplayChange() that is gone when the timer fires.
        m_displayRetry = m_clock.schedule(seconds(1), this, [this, display = change.display] {
            addWindowAfterRetry(display);
            // Cleared before the queue is taken up again, or the loop would stop at once and the
            // waiting changes would stay there.
            m_waitingForDisplay = false;
            takeNextDisplayChange();
        });
        return;
    }
    if (change.flags & removingFlags) {
        logger().notice(QStringLiteral("Removing window for Display %1").arg(change.display));
        windowCreator->closeWindow(change.display);
    }
}

// There is only this one retry: a display still missing is logged and left until another change
// names it.
void AppDelegate::addWindowAfterRetry(DisplayID display)
{
    if (const auto screen = screenWithDisplayID(display)) {
        logger().notice(QStringLiteral("Adding new window for Display %1").arg(display));
        windowCreator->createWindow(*this, *screen);
        return;
    }
    logger().notice(QStringLiteral("Display with ID %1 not found").arg(display));
}

} // namespace orvane
