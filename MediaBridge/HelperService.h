#pragma once

#include <QString>

namespace orvane {

// The app–helper connection: the helper, whose identity is serviceName,
// serves socketName on a socket in the user's runtime folder
// (ServiceListener: $XDG_RUNTIME_DIR/Orvane/OrvaneHelper.sock). Each message is one frame: from
// the helper, the JSON of an optional NowPlayingItem; from the app, anything
// (the first, empty one subscribes), which the helper reads and ignores.
namespace HelperService {
inline const QString serviceName = QStringLiteral("com.apple.controlcenter.OrvaneHelper");
inline const QString socketName = QStringLiteral("OrvaneHelper");
// The largest message the helper sends and the app reads. The artwork (at
// most 2048×2048 pixels, as base64 TIFF) is nearly all of it.
inline constexpr quint32 maxMessageSize = 32 * 1024 * 1024;
// The largest message the helper reads from an app. The app sends only the
// empty one that subscribes; this leaves room for requests to come without
// letting a client make the helper hold more than a little per connection.
inline constexpr quint32 maxRequestSize = 64 * 1024;
// The most the helper keeps waiting for an app that reads slowly: one whole
// message beyond the largest. An app further behind has stopped reading and
// is dropped, so it can't make the helper grow without end.
inline constexpr qint64 maxQueuedBytes = 2 * qint64(maxMessageSize);
} // namespace HelperService

} // namespace orvane
