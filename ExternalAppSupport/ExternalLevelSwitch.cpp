/*
 * Turns the selected source into one subscription that carries the matching app's reports along
 * with the system's changes, or in turn with them. follow finds the app and either starts both or
 * leaves it to standIn, which exchanges an inner subscription as the app starts and quits;
 * reportsOf makes the app's part in both modes.
 */
#include "ExternalAppSupport/ExternalLevelSwitch.h"

#include <memory>

namespace orvane {

ExternalLevelSwitch::ExternalLevelSwitch(ExternalLevelSources apps, SystemChanges systemChanges)
    : m_apps(std::move(apps)), m_systemChanges(systemChanges)
{}

ExternalLevelSource *ExternalLevelSwitch::app(const ExternalSourceSupport &source) const
{
    for (ExternalLevelSource *app : m_apps)
        if (app && app->source() == source)
            return app;
    return nullptr;
}

std::optional<Subscription> ExternalLevelSwitch::follow(const ExternalSourceSupport &selected, ReportFn onReport,
                                                        Listen systemChanges, EndFn onReportsEnd) const
{
    ExternalLevelSource *selectedApp = app(selected);
    if (!selectedApp)
        return std::nullopt;
    if (m_systemChanges == SystemChanges::whileNotRunning)
        return standIn(*selectedApp, std::move(onReport), std::move(systemChanges), std::move(onReportsEnd));
    Subscription reports = reportsOf(*selectedApp, std::move(onReport), std::move(onReportsEnd));
    // The reports are subscribed before the system's changes; an empty systemChanges adds nothing.
    return Subscription::both(std::move(reports), systemChanges ? systemChanges() : Subscription());
}

Subscription ExternalLevelSwitch::reportsOf(ExternalLevelSource &app, ReportFn onReport, EndFn onEnd)
{
    if (!onEnd)
        return app.reports().subscribe(std::move(onReport));
    // Told once, whether the stream ended or the following did.
    auto ended = std::make_shared<bool>(false);
    auto end = [ended, onEnd] {
        if (!std::exchange(*ended, true))
            onEnd();
    };
    Subscription reports = app.reports().subscribe(std::move(onReport), end);
    // The same end runs when this is cancelled; the shared flag keeps a stream that had already
    // ended from being told twice.
    return Subscription::both(std::move(reports), Subscription(end));
}

Subscription ExternalLevelSwitch::standIn(ExternalLevelSource &app, ReportFn onReport, Listen systemChanges,
                                          EndFn onReportsEnd)
{
    auto inner = std::make_shared<Subscription>();
    ExternalLevelSource *source = &app;
    const auto handOver = [inner, source, onReport, systemChanges, onReportsEnd](const bool &runs) {
        // Cancelled first, because an assignment alone would start the new following while the old
        // one still ran.
        inner->cancel();
        if (runs)
            *inner = reportsOf(*source, onReport, onReportsEnd);
        else if (systemChanges)
            *inner = systemChanges();
    };
    // An app launched again while it runs is reported running twice; what is
    // followed stays as it is.
    Subscription running = app.isRunning().removeDuplicates().subscribe(handOver);
    // The running state is dropped before inner, so no hand-over can refill inner after it was
    // cancelled.
    return Subscription::both(std::move(running), Subscription([inner] { inner->cancel(); }));
}

} // namespace orvane
