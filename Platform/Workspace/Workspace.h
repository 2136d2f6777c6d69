#pragma once

#include "Async/Stream.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// One change of the running applications: the bundle identifiers of the apps
// that quit and of those that started. A side is absent when no app went or
// came.
struct RunningApplicationsChange {
    std::optional<QStringList> removed;
    std::optional<QStringList> added;

    bool operator==(const RunningApplicationsChange &) const = default;
};

// Where an app can be started from: its desktop entry, or else its
// executable. Both empty: nowhere known.
struct AppLocation {
    QString desktopEntry;
    QString executable;

    bool isEmpty() const { return desktopEntry.isEmpty() && executable.isEmpty(); }
    bool operator==(const AppLocation &) const = default;
};

struct RunningApplication {
    QString bundleIdentifier;
    qint64 pid = 0;
    AppLocation location;

    bool operator==(const RunningApplication &) const = default;
};

// The running applications and starting and stopping them. An app is running
// while the session-bus name equal to its bundle identifier has an owner.
class Workspace {
public:
    virtual ~Workspace() = default;

    // Bundle identifiers of the running apps.
    virtual QStringList runningApplications() const = 0;
    // The app of the active window (the frontmost app), none without one. Its
    // bundle identifier is its desktop entry id, empty when that can't be told.
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
    // False where the desktop tells no app which window is in front (a
    // Wayland compositor without the foreign-toplevel protocol): then there
    // never is a frontmost app.
    virtual bool knowsFrontmostApplication() const { return true; }
    // Every launch and quit from now on, on the main thread.
    virtual Stream<RunningApplicationsChange> runningApplicationChanges() const = 0;
    virtual std::optional<RunningApplication> runningApplication(const QString &bundleID) const = 0;

    // Asks the app to quit; false when the request could not be made.
    virtual bool terminate(const RunningApplication &app) = 0;
    // One value (true) once the app's process has ended, at once when it
    // already has; then the end.
    virtual Stream<bool> exited(const RunningApplication &app) const = 0;
    // Starts an app with an argument vector; false when it could not start.
    virtual bool launch(const AppLocation &location) = 0;

    bool isRunning(const QString &bundleID) const { return runningApplications().contains(bundleID); }

    // The session bus's, unless a test installed another (nullptr restores it).
    static Workspace &shared();
    static void setShared(Workspace *workspace);
};

// Letters, digits, '.', '-' and '_', not starting with '.' or '-': safe to
// build a file name from.
bool isValidBundleIdentifier(const QString &bundleID);

} // namespace orvane
