#include "Loggable/Logger.h"
#include "Orvane/OrvaneApp.h"
#include "Orvane/QuitOnSignal.h"
#include "Orvane/QuitPath.h"
#include "OrvaneCore/Bundle.h"
#include "Platform/SingleInstance/SingleInstance.h"

#include <QApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <cstdio>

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

} // namespace

int main(int argc, char **argv)
{
    orvane::AppIdentity::setBundleIdentifier(QString::fromLatin1(orvane::AppIdentity::appBundleIdentifier));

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

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvane"));
    QApplication::setApplicationVersion(orvane::Bundle::main().shortVersion().value_or(QString()));
    // A tray app: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    orvane::quitOnTerminationSignals(app);
    // Qt's painting hands the rows of large fills to the global thread pool,
    // whose threads end after 30 s idle, to be started again by the next HUD
    // (eight of them here). One helper that stays: nothing is spun up per
    // show, and no thread wakes to end.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QThreadPool::globalInstance()->setExpiryTimeout(-1);

    orvane::AppDelegate *delegate = nullptr;
    if (!instance.listen([&delegate] {
            if (delegate)
                delegate->applicationShouldHandleReopen(anyWindowVisible());
        }))
        return refuseToStart(instance);

    orvane::OrvaneApp orvaneApp;
    delegate = &orvaneApp.delegate();
    orvane::QuitPath quitPath([delegate] { delegate->applicationWillTerminate(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&quitPath] { quitPath.run(); });
    QMetaObject::invokeMethod(
        delegate,
        [delegate, &orvaneApp] {
            delegate->applicationDidFinishLaunching();
            // Once the windows exist, so that they hear a session locked already.
            orvaneApp.followScreenLock();
        },
        Qt::QueuedConnection);
    return app.exec();
}
