#pragma once

#include "Loggable/Logger.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace orvane {

// The settings changes an update brings, keyed by the version that brought
// them and run once, by the first launch of a newer version.
namespace VersionMigrations {

// Component by component, as numbers: "3.10.0" is newer than "3.7.0", and
// "3.7" equals "3.7.0". A component's leading digits are its number (none
// counts as 0). Negative, zero or positive like a comparison of a and b.
int compareVersions(const QString &a, const QString &b);

struct Step {
    QString version;
    QString message; // logged before the action
    std::function<void()> action;
};

// The app's steps, oldest first.
const std::vector<Step> &steps();
QString newestStepVersion();

// Runs, in order, every step newer than the stored version, logging each
// step's message first. Without a stored version (a fresh install) nothing
// runs. Gives the versions of the steps that ran.
QStringList run(const std::optional<QString> &storedVersion, const std::vector<Step> &steps, const Logger &log);

} // namespace VersionMigrations

} // namespace orvane
