/*
 * Holds the process-wide center that shared() hands out: one over the main session bus, made by
 * the function below and kept in a local static, unless setShared() has installed another.
 */
#include "Platform/DistributedCenter/DistributedCenter.h"

#include "Async/ProcessWide.h"
#include "Platform/DistributedCenter/DBusDistributedCenter.h"
#include "Platform/SessionBus/SessionBus.h"

namespace orvane {

namespace {
constinit ProcessWide<DistributedCenter> g_shared([]() -> DistributedCenter * {
    // Lives until the process ends, past the application object.
    static auto *sessionCenter = new DBusDistributedCenter(SessionBus::main());
    return sessionCenter;
});
} // namespace

DistributedCenter &DistributedCenter::shared()
{
    return g_shared.get();
}

void DistributedCenter::setShared(DistributedCenter *center)
{
    g_shared.install(center);
}

} // namespace orvane
