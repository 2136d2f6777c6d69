/*
 * Keeps a list of running apps in memory that start() and quit() change by hand, and answers the
 * queries from it. Both send their change after the list is updated, so a listener that asks back
 * sees the new state. terminate() records the request and may go on to quit(), whose pid then
 * reaches those waiting on exited().
 */
#include "Platform/Workspace/tests/InMemoryWorkspace.h"

#include <algorithm>

namespace orvane {

QStringList InMemoryWorkspace::runningApplications() const
{
    QStringList ids;
    for (const auto &app : m_running)
        ids.append(app.bundleIdentifier);
    return ids;
}

std::optional<RunningApplication> InMemoryWorkspace::runningApplication(const QString &bundleID) const
{
    for (const auto &app : m_running)
        if (app.bundleIdentifier == bundleID)
            return app;
    return std::nullopt;
}

bool InMemoryWorkspace::terminate(const RunningApplication &app)
{
    m_terminateRequests.push_back(app);
    if (m_quitsOnRequest)
        quit(app.bundleIdentifier);
    return true;
}

Stream<bool> InMemoryWorkspace::exited(const RunningApplication &app) const
{
    // The pid decides, not the bundle identifier: an app started again under a new pid does not
    // make the old process count as running.
    const qint64 pid = app.pid;
    const bool gone = std::none_of(m_running.begin(), m_running.end(), [pid](const auto &a) { return a.pid == pid; });
    if (gone)
        return Stream<bool>::just(true);
    auto exits = m_exits.stream();
    return Stream<bool>([exits, pid](Stream<bool>::ValueFn onValue, Stream<bool>::FinishFn onFinished) {
        // The inner lambda is const, so the flag that limits it to one value sits behind a
        // pointer.
        auto done = std::make_shared<bool>(false);
        return exits.subscribe([pid, onValue, onFinished, done](const qint64 &p) {
            if (p != pid || *done)
                return;
            *done = true;
            onValue(true);
            if (onFinished)
                onFinished();
        });
    });
}

bool InMemoryWorkspace::launch(const AppLocation &location)
{
    m_launches.push_back(location);
    return true;
}

void InMemoryWorkspace::start(const QString &bundleID, AppLocation location)
{
    m_running.push_back({bundleID, m_nextPid++, std::move(location)});
    m_changes.send({std::nullopt, QStringList{bundleID}});
}

void InMemoryWorkspace::quit(const QString &bundleID)
{
    auto it
        = std::find_if(m_running.begin(), m_running.end(), [&](const auto &a) { return a.bundleIdentifier == bundleID; });
    if (it == m_running.end())
        return;
    // Erasing invalidates the iterator, so the pid is read first.
    const qint64 pid = it->pid;
    m_running.erase(it);
    m_changes.send({QStringList{bundleID}, std::nullopt});
    m_exits.send(pid);
}

} // namespace orvane
