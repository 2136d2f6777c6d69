#include "Platform/Workspace/Workspace.h"

#include "Platform/Workspace/DBusWorkspace.h"

#include <QRegularExpression>

namespace orvane {

namespace {
Workspace *installed = nullptr;
}

Workspace &Workspace::shared()
{
    if (installed)
        return *installed;
    // Lives until the process ends, past the application object.
    static DBusWorkspace *sessionWorkspace = new DBusWorkspace(QDBusConnection::sessionBus());
    return *sessionWorkspace;
}

void Workspace::setShared(Workspace *workspace)
{
    installed = workspace;
}

bool isValidBundleIdentifier(const QString &bundleID)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9._-]{0,254}$"));
    return pattern.match(bundleID).hasMatch();
}

} // namespace orvane
