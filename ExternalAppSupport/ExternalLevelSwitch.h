#pragma once

#include "ExternalAppSupport/ExternalLevelSource.h"

#include <functional>
#include <optional>

namespace orvane {

// Follows the outside app that a value model's event source names, and the
// system's own changes with it. Beside the app (volume), both are followed
// for as long as the app is selected, whether it runs or not. As its stand-in
// (brightness), the app's reports are followed while it runs and the
// system's changes while it does not. A report is handled once: what stops
// is dropped before what takes over starts. Whoever wants to know when the
// app's reports stop being followed (the app quit, the following ended, or
// the app's stream ended) passes onReportsEnd. Main thread only.
class ExternalLevelSwitch {
public:
    enum class SystemChanges {
        alongside,
        whileNotRunning
    };
    using ReportFn = std::function<void(const LevelReport &)>;
    using Listen = std::function<Subscription()>;
    using EndFn = std::function<void()>;

    ExternalLevelSwitch(ExternalLevelSources apps, SystemChanges systemChanges);

    // The outside app that source names; none for the app itself, "System"
    // and names nobody knows.
    ExternalLevelSource *app(const ExternalSourceSupport &source) const;

    // Starts following the app that selected names, handing its reports to
    // onReport and starting systemChanges as the mode says; none when
    // selected names no outside app. Everything ends with the subscription.
    std::optional<Subscription> follow(const ExternalSourceSupport &selected, ReportFn onReport, Listen systemChanges,
                                       EndFn onReportsEnd = {}) const;

private:
    static Subscription standIn(ExternalLevelSource &app, ReportFn onReport, Listen systemChanges, EndFn onReportsEnd);
    static Subscription reportsOf(ExternalLevelSource &app, ReportFn onReport, EndFn onEnd);

    ExternalLevelSources m_apps;
    SystemChanges m_systemChanges;
};

} // namespace orvane
