#include "Orvane/OrvaneApp.h"

#include "Audio/OutputDeviceIdentification.h"
#include "BarHUD/OutsideLevelApps.h"
#include "BetterDisplaySupport/BetterDisplayLevelSource.h"
#include "ClassicTheme/ClassicThemeSettings.h"
#include "KeyManager/KeyManager.h"
#include "LunarSupport/Lunar.h"
#include "LunarSupport/LunarLevelSource.h"
#include "LunarSupport/LunarSupport.h"
#include "Orvane/AboutSettingsView.h"
#include "Orvane/AppSettings.h"
#include "Orvane/FeedbackView.h"
#include "Orvane/ScreenLockRelay.h"
#include "Orvane/Updater.h"
#include "OrvaneCore/AppActions.h"
#include "OrvaneCore/Bundle.h"
#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/Display.h"
#include "PairedDevices/Device.h"
#include "Platform/DistributedCenter/DistributedCenter.h"
#include "Platform/KeySource/DesktopKeyHandover.h"
#include "Platform/KeySource/X11KeySource.h"
#include "Platform/SessionBus/SessionBus.h"

#include <QDBusConnection>

namespace orvane {

namespace {
// Where the media keys come from: the X server's key grabs, after the
// desktop's own daemon was asked to let go of them.
MediaKeySource::Factory mediaKeySource()
{
    return [] { return std::make_unique<X11KeySource>(&DesktopKeyHandover::system()); };
}

// The outside apps that report volume and brightness levels; their clients
// are made when the first model asks.
const ExternalLevelSources &levelApps()
{
    static const ExternalLevelSources apps{&LunarLevelSource::shared(), &BetterDisplayLevelSource::shared()};
    return apps;
}

// The keys' backend, the outside apps and the paired devices are chosen
// before the delegate makes the windows whose models use them.
std::unique_ptr<AppDelegate> makeDelegate()
{
    KeyManager::setSharedSource(mediaKeySource());
    setOutsideLevelApps(&levelApps);
    setSharedPairedDevices(&Device::pairedDevices);
    return std::make_unique<AppDelegate>();
}
} // namespace

OrvaneApp::OrvaneApp(QObject *parent)
    : QObject(parent), m_delegate(makeDelegate()), m_settings(std::make_unique<SettingsScene>(*m_delegate))
{
    AppActions::setSettingsOpener([settings = m_settings.get()] { settings->open(); });
    // Made now so that its automatic checks run from launch.
    UpdaterViewModel::shared();
    setFeedbackForm(&FeedbackView::embedded);
    runStartupMigrations();
    // Before anything listens to Lunar and hides its OSD again.
    LunarSupport::restoreAfterUncleanExit();
    // Bindings a run that ended without its quit path still holds from the
    // desktop go back before the keys are taken again.
    DesktopKeyHandover::system().giveBackAll();
    Lunar::setSharedDisplayChanges(
        Display::reconfigurations().map([](const DisplayReconfiguration &change) { return change.flags; }));
    logger().notice(QStringLiteral("Orvane %1 (%2) started")
                        .arg(Bundle::main().shortVersion().value_or("?"), Bundle::main().buildVersion().value_or("?")));
}

OrvaneApp::~OrvaneApp()
{
    AppActions::setSettingsOpener(nullptr);
}

void OrvaneApp::followScreenLock()
{
    m_screenLock = std::make_unique<SessionScreenLock>(QDBusConnection::systemBus(), SessionBus::main());
    m_screenLockRelay = relayScreenLock(*m_screenLock, DistributedCenter::shared());
}

void OrvaneApp::runStartupMigrations()
{
    // The Classic theme's settings first, before every other migration.
    migrateClassicThemeSettings();
    migrateVisibleModeSettings();
    migrateCoreSettings();
}

} // namespace orvane
