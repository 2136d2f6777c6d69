/*
 * Narrows the workspace's changes of running apps down to a true or false stream for one bundle
 * ID.
 */
#include "OrvaneCore/AppStatus.h"

namespace orvane::AppStatus {

std::optional<bool> report(const RunningApplicationsChange &change, const QString &bundleID)
{
    // Checked first, so a change listing the app as both added and removed counts as running.
    if (change.added && change.added->contains(bundleID))
        return true;
    if (change.removed && change.removed->contains(bundleID))
        return false;
    return std::nullopt;
}

Stream<bool> reports(const Stream<RunningApplicationsChange> &changes, const QString &bundleID)
{
    return changes.compactMap([bundleID](const RunningApplicationsChange &c) { return report(c, bundleID); }).removeDuplicates();
}

Stream<bool> isRunning(const QString &bundleID, Workspace &workspace)
{
    // The stream keeps this pointer and reads it at each subscription, so the workspace must
    // outlive the stream.
    Workspace *ws = &workspace;
    const Stream<bool> changes = reports(workspace.runningApplicationChanges(), bundleID);
    return Stream<bool>([ws, bundleID, changes](Stream<bool>::ValueFn onValue, Stream<bool>::FinishFn onFinished) {
        // Follow the changes before reading the state, so none falls between.
        auto subscription = changes.subscribe(onValue, onFinished);
        onValue(ws->isRunning(bundleID));
        return subscription;
    });
}

} // namespace orvane::AppStatus
