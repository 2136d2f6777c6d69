#include "Helpers/Drawing.h"
#include "Loggable/Logger.h"
#include "Orvane/OrvaneApp.h"
#include "Orvane/Shell/CommandLine.h"
#include "Orvane/Shell/IntentsCommandLine.h"
#include "Orvane/Shell/IntentsService.h"
#include "Orvane/Shell/KeyCommandLine.h"
#include "Orvane/Shell/QuitOnSignal.h"
#include "Orvane/Shell/QuitPath.h"
#include "Orvane/Support/AppIcon.h"
#include "OrvaneCore/AppActions.h"
#include "OrvaneCore/Bundle.h"
#include "OrvaneCore/SettingsViews.h"
#include "Platform/SessionBus/SessionBus.h"
#include "Platform/Settings/SettingsDomain.h"
#include "Platform/SingleInstance/SingleInstance.h"
#include "Platform/Wayland/WaylandSession.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QProcessEnvironment>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>
#include <xcb/xcb.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Without the single-instance check a second launch would become a second
// app that can't take the keys, so the app does not start at all.
int refuseToStart(const orvane::SingleInstance &instance)
{
    std::fprintf(stderr, "orvane: not starting, since it cannot make sure that only one Orvane runs: %s\n",
                 qPrintable(instance.refusal()));
    return 1;
}

bool anyWindowVisible()
{
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return true;
    return false;
}

// `orvane --intent …` / `--focus-filter …`: one call of the running app's
// intents, without a display.
int runIntent(int argc, char **argv, const orvane::IntentsCommandLine::Parsed &parsed)
{
    QCoreApplication core(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!parsed.call) {
        err << "orvane: " << parsed.error << Qt::endl;
        return 2;
    }
    return orvane::IntentsCommandLine::run(*parsed.call, QDBusConnection::sessionBus(), out, err);
}

// `orvane --key …` from a desktop's key binding: one call of the running
// app, without a display, back in a few milliseconds.
int runKey(int argc, char **argv, const orvane::KeyCommand &command)
{
    QCoreApplication core(argc, argv);
    QTextStream err(stderr);
    return orvane::KeyCommandLine::run(command, QDBusConnection::sessionBus(), err);
}

// Why there is no display to show the app on; empty when there is one. Qt
// would abort with advice about reinstalling instead.
QString displayProblem()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb")))
        return {};
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        return qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
            ? QStringLiteral("no display to show on: DISPLAY is not set (start Orvane in a desktop session, or "
                             "see scripts/run.sh)")
            : QString();
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const bool reached = !xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    return reached ? QString() : QStringLiteral("cannot reach the X display \"%1\"").arg(display);
}

// `orvane --quit`: asks the running app to quit and waits until it has.
int quitRunningApp()
{
    orvane::SingleInstance instance;
    switch (instance.claim()) {
    case orvane::SingleInstance::Claim::primary: std::fprintf(stderr, "orvane: Orvane is not running\n"); return 1;
    case orvane::SingleInstance::Claim::refused:
        std::fprintf(stderr, "orvane: cannot reach a running Orvane: %s\n", qPrintable(instance.refusal()));
        return 1;
    case orvane::SingleInstance::Claim::secondary: break;
    }
    if (!instance.sendQuit(10000)) {
        std::fprintf(stderr, "orvane: the running Orvane holds %s but does not answer\n", qPrintable(instance.lockPath()));
        return 1;
    }
    // It has ended once its place is free.
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (orvane::SingleInstance().claim() == orvane::SingleInstance::Claim::primary)
            return 0;
        ::usleep(50'000);
    }
    std::fprintf(stderr, "orvane: the running Orvane was asked to quit but still runs\n");
    return 1;
}

QStringList arguments(int argc, char **argv)
{
    QStringList list;
    for (int i = 1; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    return list;
}

} // namespace

int main(int argc, char **argv)
{
#ifdef __GLIBC__
    // The app's threads (keys, the X and bus readers, painting) mostly
    // sleep: they share the main heap instead of each keeping one of its
    // own. A choice made in the environment stands.
    if (!qEnvironmentVariableIsSet("MALLOC_ARENA_MAX"))
        mallopt(M_ARENA_MAX, 1);
#endif
    orvane::AppIdentity::setBundleIdentifier(QString::fromLatin1(orvane::AppIdentity::appBundleIdentifier));
    // Answered without a display and without the running app, where they can be.
    using Kind = orvane::CommandLineRequest::Kind;
    const orvane::CommandLineRequest request = orvane::CommandLine::parse(arguments(argc, argv));
    switch (request.kind) {
    case Kind::usageError:
        std::fprintf(stderr, "orvane: %s\n\n%s", qPrintable(request.error), qPrintable(orvane::CommandLine::usage()));
        return 2;
    case Kind::help: std::fputs(qPrintable(orvane::CommandLine::usage()), stdout); return 0;
    case Kind::version:
        std::printf("orvane %s\n", qPrintable(orvane::Bundle::main().shortVersion().value_or(QString())));
        return 0;
    case Kind::quit: return quitRunningApp();
    case Kind::intent:
        if (const auto intent = orvane::IntentsCommandLine::parse(request.intent))
            return runIntent(argc, argv, *intent);
        return 2;
    case Kind::key: return runKey(argc, argv, *request.key);
    case Kind::launch:
    case Kind::settings: break;
    }

    // A second launch hands its request to the running app and leaves,
    // before it ever connects to the display.
    orvane::SingleInstance instance;
    switch (instance.claim()) {
    case orvane::SingleInstance::Claim::primary: break;
    case orvane::SingleInstance::Claim::secondary:
        if (instance.sendReopen(10000))
            return 0;
        std::fprintf(stderr, "orvane: another instance holds %s but does not answer\n", qPrintable(instance.lockPath()));
        return 1;
    case orvane::SingleInstance::Claim::refused: return refuseToStart(instance);
    }
    // On Wayland the HUDs need the compositor's layer shell; a desktop
    // without it (GNOME's) gets them through XWayland. Said to Qt alone: the
    // programs the app starts keep their own choice.
    const QString platform = orvane::qtPlatformFor(QProcessEnvironment::systemEnvironment(),
                                                   [] { return orvane::compositorOffersLayerShell(); });
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform.toLatin1());
    if (const QString why = displayProblem(); !why.isEmpty()) {
        std::fprintf(stderr, "orvane: %s\n", qPrintable(why));
        return 1;
    }

    // A HUD frame repaints what the frame before it sent; from shared memory
    // Qt first waits for the X server to have read that (a round trip per
    // frame), which costs more than sending a frame's few pixels along the
    // connection. Said to Qt alone: the programs the app starts keep theirs.
    const bool sharedMemoryChosen = qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (!sharedMemoryChosen)
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    if (!sharedMemoryChosen)
        qunsetenv("QT_XCB_NO_MITSHM");
    if (!platform.isEmpty())
        qunsetenv("QT_QPA_PLATFORM");
    QApplication::setApplicationName(QStringLiteral("orvane"));
    orvane::keepSecondaryTextReadable(app);
    // Every window's icon, the About panel's and the acknowledgements'.
    QApplication::setWindowIcon(orvane::appIcon());
    QApplication::setApplicationVersion(orvane::Bundle::main().shortVersion().value_or(QString()));
    // A tray app: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    orvane::quitOnTerminationSignals(app);
    orvane::keepOnePaintThread();
    // Settings change in memory at once and reach the disk a moment later,
    // off this thread: a flood of changes is one write, and no key waits on
    // a disk. Whatever is left is written on the way out.
    orvane::SettingsStore::writeInBackground(std::chrono::milliseconds(100));

    orvane::AppDelegate *delegate = nullptr;
    if (!instance.listen(
            [&delegate] {
                if (delegate)
                    delegate->applicationShouldHandleReopen(anyWindowVisible());
            },
            [] { orvane::AppActions::quit(); }))
        return refuseToStart(instance);

    orvane::OrvaneApp orvaneApp;
    delegate = &orvaneApp.delegate();
    orvane::IntentsService intents(orvane::SessionBus::main().connection());
    orvane::SessionBus::main().whenConnected(&intents, [&intents](QDBusConnection bus) { intents.offerOn(bus); });
    orvane::QuitPath quitPath([delegate] {
        delegate->applicationWillTerminate();
        orvane::SettingsStore::flushAll();
    });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&quitPath] { quitPath.run(); });
    QMetaObject::invokeMethod(
        delegate,
        [delegate, &orvaneApp, openSettings = request.kind == Kind::settings] {
            delegate->applicationDidFinishLaunching();
            // Once the windows exist, so that they hear a session locked already.
            orvaneApp.followScreenLock();
            if (openSettings)
                orvane::AppActions::openSettings();
        },
        Qt::QueuedConnection);
    return app.exec();
}
