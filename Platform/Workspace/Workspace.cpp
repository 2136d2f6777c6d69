/*
 * Provides the process-wide workspace and the rule for identifiers. Unless another is installed,
 * shared() hands out a DBusWorkspace tied to the main session bus, which moves to each new
 * connection that the bus announces.
 */
#include "Platform/Workspace/Workspace.h"

#include "Async/ProcessWide.h"
#include "Platform/Files/PlainText.h"
#include "Platform/SessionBus/SessionBus.h"
#include "Platform/Workspace/DBusWorkspace.h"

namespace orvane {

namespace {
constinit ProcessWide<Workspace> g_shared([]() -> Workspace * {
    // Lives until the process ends, past the application object.
    static auto *sessionWorkspace = [] {
        // The static local runs this once, so the signal is connected a single time however often
        // the workspace is asked for.
        SessionBus &bus = SessionBus::main();
        auto *workspace = new DBusWorkspace(bus.connection());
        QObject::connect(&bus, &SessionBus::connected, workspace, &DBusWorkspace::followBus);
        return workspace;
    }();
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
    // The first character has a stricter rule: "_a.b-c" passes, while ".a" and "-a" do not.
    return !bundleID.isEmpty() && bundleID.size() <= 255 && isPlainChar(bundleID.front().unicode(), "_")
        && isPlainText(bundleID, "._-");
}

} // namespace orvane
