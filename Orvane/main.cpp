#include "Loggable/Logger.h"
#include "Orvane/OrvaneApp.h"
#include "Orvane/QuitOnSignal.h"
#include "OrvaneCore/Bundle.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvane"));
    QApplication::setApplicationVersion(orvane::Bundle::main().shortVersion().value_or(QString()));
    // A menu-bar app: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    orvane::AppIdentity::setBundleIdentifier(QString::fromLatin1(orvane::AppIdentity::appBundleIdentifier));
    orvane::quitOnTerminationSignals(app);

    orvane::OrvaneApp orvaneApp;
    return app.exec();
}
