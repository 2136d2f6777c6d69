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
// The most the helper keeps waiting for an app that reads slowly: one whole
// message beyond the largest. An app further behind has stopped reading and
// is dropped, so it can't make the helper grow without end.
inline constexpr qint64 maxQueuedBytes = 2 * qint64(maxMessageSize);
} // namespace XPCService

} // namespace orvane
