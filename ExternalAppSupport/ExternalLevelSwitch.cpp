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
                                                        Listen systemChanges) const
{
    ExternalLevelSource *selectedApp = app(selected);
    if (!selectedApp)
        return std::nullopt;
    if (m_systemChanges == SystemChanges::whileNotRunning)
        return standIn(*selectedApp, std::move(onReport), std::move(systemChanges));
    Subscription reports = selectedApp->reports().subscribe(std::move(onReport));
    return Subscription::both(std::move(reports), systemChanges ? systemChanges() : Subscription());
}

Subscription ExternalLevelSwitch::standIn(ExternalLevelSource &app, ReportFn onReport, Listen systemChanges)
{
    auto inner = std::make_shared<Subscription>();
    ExternalLevelSource *source = &app;
    const auto handOver = [inner, source, onReport, systemChanges](const bool &runs) {
        inner->cancel();
        if (runs)
            *inner = source->reports().subscribe(onReport);
        else if (systemChanges)
            *inner = systemChanges();
    };
    // An app launched again while it runs is reported running twice; what is
    // followed stays as it is.
    Subscription running = app.isRunning().removeDuplicates().subscribe(handOver);
    return Subscription::both(std::move(running), Subscription([inner] { inner->cancel(); }));
}

} // namespace orvane
