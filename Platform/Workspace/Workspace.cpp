#include "Platform/Workspace/Workspace.h"

#include "Async/ProcessWide.h"
#include "Platform/Workspace/DBusWorkspace.h"

#include <QRegularExpression>

namespace orvane {

namespace {
constinit ProcessWide<Workspace> g_shared([]() -> Workspace * {
    // Lives until the process ends, past the application object.
    static auto *sessionWorkspace = new DBusWorkspace(QDBusConnection::sessionBus());
    return sessionWorkspace;
});
} // namespace

Workspace &Workspace::shared()
{
    return g_shared.get();
}

void Workspace::setShared(Workspace *workspace)
{
    g_shared.install(workspace);
}

bool isValidBundleIdentifier(const QString &bundleID)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9._-]{0,254}$"));
    return pattern.match(bundleID).hasMatch();
}

} // namespace orvane
