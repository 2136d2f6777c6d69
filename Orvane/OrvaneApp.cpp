#include "Orvane/OrvaneApp.h"

#include "OrvaneCore/Bundle.h"
#include "OrvaneCore/CoreSettings.h"

namespace orvane {

OrvaneApp::OrvaneApp(QObject *parent) : QObject(parent)
{
    runStartupMigrations();
    logger().notice(QStringLiteral("Orvane %1 (%2) started")
                        .arg(Bundle::main().shortVersion().value_or("?"), Bundle::main().buildVersion().value_or("?")));
}

void OrvaneApp::runStartupMigrations()
{
    migrateCoreSettings();
}

} // namespace orvane
