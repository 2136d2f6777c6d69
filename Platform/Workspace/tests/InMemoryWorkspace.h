#pragma once

#include "Platform/Workspace/Workspace.h"

#include <map>

namespace orvane {

// Running apps that a test starts and stops by hand. Quit requests and
// launches are recorded; an app quits on request only when told to.
class InMemoryWorkspace : public Workspace {
public:
    QStringList runningApplications() const override;
    std::optional<RunningApplication> frontmostApplication() const override { return m_frontmost; }
    bool knowsFrontmostApplication() const override { return m_knowsFrontmost; }
    Stream<RunningApplicationsChange> runningApplicationChanges() const override { return m_changes.stream(); }
    std::optional<RunningApplication> runningApplication(const QString &bundleID) const override;
    bool terminate(const RunningApplication &app) override;
    Stream<bool> exited(const RunningApplication &app) const override;
    bool launch(const AppLocation &location) override;

    // An app starts (its process gets the next pid) or quits.
    void start(const QString &bundleID, AppLocation location = {});
    void quit(const QString &bundleID);

    // The app of the active window: a running app, or any (an app without
    // a desktop entry has an empty id); none: no active window.
    void setFrontmost(std::optional<RunningApplication> app) { m_frontmost = std::move(app); }
    // As a desktop that tells no app which window is in front.
    void setKnowsFrontmost(bool knows) { m_knowsFrontmost = knows; }

    // Apps answer a quit request by quitting at once.
    void setQuitsOnRequest(bool quits) { m_quitsOnRequest = quits; }

    const std::vector<RunningApplication> &terminateRequests() const { return m_terminateRequests; }
    const std::vector<AppLocation> &launches() const { return m_launches; }

private:
    std::vector<RunningApplication> m_running;
    std::vector<RunningApplication> m_terminateRequests;
    std::vector<AppLocation> m_launches;
    std::optional<RunningApplication> m_frontmost;
    bool m_knowsFrontmost = true;
    qint64 m_nextPid = 1000;
    bool m_quitsOnRequest = false;
    Channel<RunningApplicationsChange> m_changes;
    Channel<qint64> m_exits;
};

} // namespace orvane
