#pragma once

#include "MediaBridge/NowPlayingClient.h"
#include "Platform/Workspace/Workspace.h"

#include <QIcon>
#include <QString>

#include <optional>

namespace orvane::NowPlayingClientApp {

// The app a client belongs to is found by its desktop entry "<id>.desktop":
// the parent's id when the client names a parent (a player inside another
// app shows that app), else its own id.

// The app's icon (its entry's Icon, a theme name or an absolute file), else
// the generic "application-x-executable".
QIcon icon(const NowPlayingClient &client);
// The app's name (its entry's Name); none without an entry.
std::optional<QString> displayName(const NowPlayingClient &client);

// Brings the client's app up: by its own id first, then by its parent's,
// then the running app with its pid; logs which, or "Could not open app".
void openApplication(const NowPlayingClient &client, Workspace &workspace = Workspace::shared());

} // namespace orvane::NowPlayingClientApp
