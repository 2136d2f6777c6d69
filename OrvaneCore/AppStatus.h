#pragma once

#include "Async/Stream.h"
#include "Platform/Workspace/Workspace.h"

#include <QString>

#include <optional>

namespace orvane {

// Whether an outside app runs.
namespace AppStatus {

// What one change of the running apps says about the app: true when it came,
// else false when it went, else nothing.
std::optional<bool> report(const RunningApplicationsChange &change, const QString &bundleID);

// The reports of a stream of changes, without two equal ones in a row.
Stream<bool> reports(const Stream<RunningApplicationsChange> &changes, const QString &bundleID);

// Whether the app runs now, then every launch (true) and quit (false). Only
// the reports after the first value are kept from repeating each other, so a
// second launch of a running app can repeat the first value once.
Stream<bool> isRunning(const QString &bundleID, Workspace &workspace = Workspace::shared());

} // namespace AppStatus

} // namespace orvane
