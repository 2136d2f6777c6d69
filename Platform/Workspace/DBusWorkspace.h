#pragma once

#include "Loggable/Loggable.h"
#include "Platform/Workspace/ActiveWindow.h"
#include "Platform/Workspace/Workspace.h"

#include <QDBusConnection>
#include <QObject>

#include <functional>

namespace orvane {

// Running apps as the owners of session-bus names: a name that is not a
// connection's unique name (":1.42") and has an owner is a running app, and
// NameOwnerChanged tells launches and quits. Quitting is asked for with
// SIGTERM, only of a process of our own user; exits are seen through a
// process file descriptor. The frontmost app is the process of the X
// server's active window, named by its desktop entry, or on Wayland the
// app id of the compositor's activated window.
class DBusWorkspace : public QObject, public Workspace, public Loggable<DBusWorkspace> {
    Q_OBJECT
public:
    explicit DBusWorkspace(QDBusConnection bus, QObject *parent = nullptr);

    // Follows a new connection to the session bus (the old one went away).
    void followBus(QDBusConnection bus);

    // In a Wayland session the X server's active window says nothing: the
    // frontmost app is then the app id of the compositor's activated
    // toplevel, as activatedAppId tells it (none when nothing is
    // activated). known: whether the compositor tells it at all.
    using ActivatedAppId = std::function<std::optional<QString>()>;
    void followToplevels(ActivatedAppId activatedAppId, bool known);

    QStringList runningApplications() const override;
    std::optional<RunningApplication> frontmostApplication() const override;
    bool knowsFrontmostApplication() const override { return m_frontmostKnown; }
    Stream<RunningApplicationsChange> runningApplicationChanges() const override;
    std::optional<RunningApplication> runningApplication(const QString &bundleID) const override;
    bool terminate(const RunningApplication &app) override;
    Stream<bool> exited(const RunningApplication &app) const override;
    bool launch(const AppLocation &location) override;

    // A NameOwnerChanged as a change of running apps; none for unique names.
    static std::optional<RunningApplicationsChange> changeFor(const QString &name, const QString &oldOwner,
                                                              const QString &newOwner);

private Q_SLOTS:
    void onNameOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner);

private:
    void follow();

    QDBusConnection m_bus;
    mutable X11ActiveWindow m_activeWindow;
    ActivatedAppId m_activatedAppId;
    bool m_followsToplevels = false;
    bool m_frontmostKnown = true;
    Channel<RunningApplicationsChange> m_changes;
};

} // namespace orvane
