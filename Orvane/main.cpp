#include "Loggable/Logger.h"
#include "Orvane/OrvaneApp.h"
#include "Orvane/QuitOnSignal.h"
#include "OrvaneCore/Bundle.h"
#include "Platform/SingleInstance/SingleInstance.h"

#include <QApplication>
#include <QMetaObject>

#include <cstdio>

int main(int argc, char **argv)
{
    orvane::AppIdentity::setBundleIdentifier(QString::fromLatin1(orvane::AppIdentity::appBundleIdentifier));

    // A second launch hands its request to the running app and leaves,
    // before it ever connects to the display.
    orvane::SingleInstance instance;
    const auto claim = instance.claim();
    if (claim == orvane::SingleInstance::Claim::secondary) {
        if (instance.sendReopen(10000))
            return 0;
        std::fprintf(stderr, "orvane: another instance holds %s but does not answer\n",
                     qPrintable(instance.lockPath()));
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvane"));
    QApplication::setApplicationVersion(orvane::Bundle::main().shortVersion().value_or(QString()));
    // A menu-bar app: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    orvane::quitOnTerminationSignals(app);

    orvane::OrvaneApp orvaneApp;
    orvane::AppDelegate &delegate = orvaneApp.delegate();
    if (claim == orvane::SingleInstance::Claim::primary)
        instance.listen([&delegate] {
            bool anyVisible = false;
            for (const QWidget *w : QApplication::topLevelWidgets())
                anyVisible = anyVisible || w->isVisible();
            delegate.applicationShouldHandleReopen(anyVisible);
        });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, [&delegate] { delegate.applicationWillTerminate(); });
    QMetaObject::invokeMethod(&delegate, [&delegate] { delegate.applicationDidFinishLaunching(); }, Qt::QueuedConnection);
    return app.exec();
}
