/*
 * Quits through Qt and opens settings through one process-wide callback.
 */
#include "OrvaneCore/AppActions.h"

#include "Loggable/Loggable.h"

#include <QCoreApplication>

namespace orvane {

namespace {
struct AppActionsLog : Loggable<AppActionsLog> {
    static QString identifier() { return QStringLiteral("AppActions"); }
};

std::function<void()> &settingsOpener()
{
    // Created on first use, so an opener can be registered at any point during startup.
    static std::function<void()> opener;
    return opener;
}
} // namespace

void AppActions::quit()
{
    QCoreApplication::quit();
}

void AppActions::openSettings()
{
    // An empty function, the initial state, only logs a notice.
    if (auto &opener = settingsOpener()) {
        opener();
        return;
    }
    AppActionsLog::logger().notice(QStringLiteral("No settings window to open"));
}

void AppActions::setSettingsOpener(std::function<void()> opener)
{
    settingsOpener() = std::move(opener);
}

} // namespace orvane
