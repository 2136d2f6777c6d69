#pragma once

#include "Async/Subscription.h"

namespace orvane {

class DistributedCenter;
class ScreenLock;

// Posts the screen-lock notifications that the HUD windows observe from the
// session's lock state: once per change, and at once when the session is
// locked already (the windows start out unlocked). Until the subscription
// is dropped.
[[nodiscard]] Subscription relayScreenLock(const ScreenLock &lock, DistributedCenter &center);

} // namespace orvane
