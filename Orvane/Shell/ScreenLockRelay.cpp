/*
 * Turns the session's lock states into named notifications on the distributed center, dropping a
 * state equal to the last one posted.
 */
#include "Orvane/Shell/ScreenLockRelay.h"

#include "OrvaneCore/Hideable.h"
#include "Platform/DistributedCenter/DistributedCenter.h"
#include "Platform/ScreenLock/ScreenLock.h"

#include <memory>

namespace orvane {

Subscription relayScreenLock(const ScreenLock &lock, DistributedCenter &center)
{
    // Starting at false means that a first unlocked state posts nothing.
    auto posted = std::make_shared<bool>(false);
    return lock.lockedStates().subscribe([posted, &center](const bool &locked) {
        if (locked == *posted)
            return;
        *posted = locked;
        const char *name = locked ? ScreenLockNotification::locked : ScreenLockNotification::unlocked;
        center.post({QString::fromLatin1(name), std::nullopt});
    });
}

} // namespace orvane
