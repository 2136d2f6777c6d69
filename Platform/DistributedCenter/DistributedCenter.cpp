#include "Platform/DistributedCenter/DistributedCenter.h"

#include "Platform/DistributedCenter/DBusDistributedCenter.h"

namespace orvane {

namespace {
DistributedCenter *installed = nullptr;
}

DistributedCenter &DistributedCenter::shared()
{
    if (installed)
        return *installed;
    // Lives until the process ends, past the application object.
    static auto *sessionCenter = new DBusDistributedCenter(QDBusConnection::sessionBus());
    return *sessionCenter;
}

void DistributedCenter::setShared(DistributedCenter *center)
{
    installed = center;
}

} // namespace orvane
