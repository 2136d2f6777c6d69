#pragma once

namespace orvane {

// Posted on the default notification centre on every volume change.
inline constexpr const char *volumeDidChange = "volumeDidChange";

} // namespace orvane
