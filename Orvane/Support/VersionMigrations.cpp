/*
 * Decides which upgrade steps a launch has to run, by comparing version numbers, and runs them.
 * steps() holds the app's list; run() takes a list and the version stored earlier. run() stores
 * nothing itself: until its caller passes a newer version, the same steps run again on the next
 * call.
 */
#include "Orvane/Support/VersionMigrations.h"

#include "IOSTheme/IOSThemeSettings.h"
#include "NowPlaying/Model/NowPlayingSettings.h"
#include "NowPlaying/Settings/NowPlayingChangesNotice.h"
#include "Orvane/Support/LaunchSteps.h"
#include "ThemeSettings/Theme.h"

namespace orvane::VersionMigrations {

namespace {
// Stops at 18 digits, so the value fits in 64 bits and the conversion can't overflow. "12beta"
// gives 12, "beta" gives 0.
qint64 componentNumber(QStringView component)
{
    qsizetype digits = 0;
    while (digits < component.size() && digits < 18 && component[digits].isDigit())
        ++digits;
    return digits ? component.left(digits).toLongLong() : 0;
}
} // namespace

int compareVersions(const QString &a, const QString &b)
{
    const auto left = QStringView(a).split(u'.');
    const auto right = QStringView(b).split(u'.');
    for (qsizetype i = 0; i < qMax(left.size(), right.size()); ++i) {
        const qint64 l = i < left.size() ? componentNumber(left[i]) : 0;
        const qint64 r = i < right.size() ? componentNumber(right[i]) : 0;
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

const std::vector<Step> &steps()
{
    static const std::vector<Step> all = {
        // Launch at login became a login item the user switches; an upgrade
        // from before keeps starting at login. run() skips fresh installs.
        {QStringLiteral("3.0.0"), QStringLiteral("Migrating to v3.0.0"), [] { LaunchSteps::registerLoginItem(); }},
        {QStringLiteral("3.0.6"), QStringLiteral("Migrating to v3.0.6"), [] { migrateNowPlayingShowOnChange(); }},
        {QStringLiteral("3.1.0"), QStringLiteral("Migrating to v3.1.0"),
         [] {
             migrateNowPlayingTheme();
             migrateThemeSetting();
         }},
        {QStringLiteral("3.5.0"), QStringLiteral("Migrating to v3.5.0"), [] { migrateIOSThemeSettings(); }},
        {QStringLiteral("3.7.0"), QStringLiteral("Migrating to v3.7.0"), [] { showNowPlayingChangesNotice(); }},
    };
    return all;
}

QString newestStepVersion()
{
    // A floor below the app's steps, and the answer for an empty list. Comparing each step keeps
    // the result independent of their order.
    QString newest = QStringLiteral("0");
    for (const auto &step : steps())
        if (compareVersions(step.version, newest) > 0)
            newest = step.version;
    return newest;
}

QStringList run(const std::optional<QString> &storedVersion, const std::vector<Step> &steps, const Logger &log)
{
    QStringList ran;
    if (!storedVersion)
        return ran;
    for (const auto &step : steps) {
        // With 3.0.6 stored, 3.0.0 and 3.0.6 are skipped, while 3.1.0, 3.5.0 and 3.7.0 run.
        if (compareVersions(step.version, *storedVersion) <= 0)
            continue;
        log.notice(step.message);
        // A step without an action is still logged and counted as run.
        if (step.action)
            step.action();
        ran << step.version;
    }
    return ran;
}

} // namespace orvane::VersionMigrations
