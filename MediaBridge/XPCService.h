#pragma once

#include <QString>

namespace orvane {

// The app–helper connection: the helper serves this name on a socket in the
// user's runtime folder (ServiceListener). Each message is one frame: from
// the helper, the JSON of an optional NowPlayingItem; from the app, anything
// (the first, empty one subscribes), which the helper reads and ignores.
namespace XPCService {
inline const QString serviceName = QStringLiteral("com.apple.controlcenter.OrvaneHelper");
// The largest message either side reads or sends. The artwork (at most
// 2048×2048 pixels, as base64 TIFF) is nearly all of it.
inline constexpr quint32 maxMessageSize = 32 * 1024 * 1024;
} // namespace XPCService

} // namespace orvane
