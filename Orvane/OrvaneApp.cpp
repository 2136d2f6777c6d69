#include "Orvane/OrvaneApp.h"

#include "Audio/OutputDeviceIdentification.h"
#include "BarHUD/OutsideLevelApps.h"
#include "BetterDisplaySupport/BetterDisplayLevelSource.h"
#include "ClassicTheme/ClassicThemeSettings.h"
#include "KeyManager/KeyManager.h"
#include "LunarSupport/Lunar.h"
#include "LunarSupport/LunarLevelSource.h"
#include "LunarSupport/LunarSupport.h"
#include "Orvane/Settings/AboutSettingsView.h"
#include "Orvane/Settings/AppSettings.h"
#include "Orvane/Shell/KeyCommandService.h"
#include "Orvane/Shell/ScreenLockRelay.h"
#include "Orvane/Support/FeedbackView.h"
#include "Orvane/Support/Updater.h"
#include "OrvaneCore/AppActions.h"
#include "OrvaneCore/Bundle.h"
#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/Display.h"
#include "PairedDevices/Device.h"
#include "Platform/DistributedCenter/DistributedCenter.h"
#include "Platform/KeySource/CommandKeySource.h"
#include "Platform/KeySource/DesktopKeyHandover.h"
#include "Platform/KeySource/PortalKeySource.h"
#include "Platform/KeySource/X11KeySource.h"
#include "Platform/SessionBus/SessionBus.h"
#include "Platform/Wayland/ForeignToplevels.h"
#include "Platform/Workspace/DBusWorkspace.h"

#include <QDBusConnection>
#include <QGuiApplication>

namespace orvane {

namespace {
bool onWayland()
{
    return QGuiApplication::platformName() == QLatin1String("wayland") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Where the media keys come from. A Wayland compositor lets no client take
// keys: there they come from the compositor's own bindings, which run
// `orvane-key …`, and from the desktop's shortcuts portal where it offers
// global shortcuts (KDE Plasma). In an X11 session, from the X server's key
// grabs, after the desktop's own daemon was asked to let go of them, and
// from key commands as well (a window manager's bindings, scripts).
MediaKeySource::Factory mediaKeySource(const std::shared_ptr<KeyInbox> &inbox)
{
    if (onWayland())
        return [inbox] {
            return std::make_unique<CommandKeySource>(inbox,
                                                      std::make_unique<PortalKeySource>(SessionBus::main().connection()));
        };
    return [inbox] {
        return std::make_unique<CommandKeySource>(inbox, std::make_unique<X11KeySource>(&DesktopKeyHandover::system()));
    };
}

// On Wayland the frontmost app is the app of the compositor's activated
// window, where the compositor tells it (the wlroots ones do).
std::unique_ptr<ForeignToplevels> followToplevels()
{
    auto *workspace = dynamic_cast<DBusWorkspace *>(&Workspace::shared());
    if (!onWayland() || !workspace)
        return nullptr;
    auto toplevels = std::make_unique<ForeignToplevels>();
    workspace->followToplevels([t = toplevels.get()] { return t->activatedAppId(); }, toplevels->isOffered());
    QObject::connect(toplevels.get(), &ForeignToplevels::activatedChanged, [](const std::optional<QString> &appId) {
        ForeignToplevels::logger().debug(QStringLiteral("The frontmost app is now %1")
                                             .arg(appId ? QStringLiteral("\"%1\"").arg(*appId) : QStringLiteral("none")));
    });
    return toplevels;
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
std::unique_ptr<AppDelegate> makeDelegate(const std::shared_ptr<KeyInbox> &inbox)
{
    KeyManager::setSharedSource(mediaKeySource(inbox));
    setOutsideLevelApps(&levelApps);
    setSharedPairedDevices(&Device::pairedDevices);
    return std::make_unique<AppDelegate>();
}
} // namespace

OrvaneApp::OrvaneApp(QObject *parent)
    : QObject(parent),
      m_keyInbox(std::make_shared<KeyInbox>()),
      m_delegate(makeDelegate(m_keyInbox)),
      m_settings(std::make_unique<SettingsScene>(m_delegate->editMode)),
      m_keyCommands(std::make_unique<KeyCommandService>(m_keyInbox)),
      m_toplevels(followToplevels())
{
    SessionBus::main().whenConnected(m_keyCommands.get(),
                                     [keys = m_keyCommands.get()](QDBusConnection bus) { keys->offerOn(bus); });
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
    if (m_toplevels)
        if (auto *workspace = dynamic_cast<DBusWorkspace *>(&Workspace::shared()))
            workspace->followToplevels({}, false);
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
