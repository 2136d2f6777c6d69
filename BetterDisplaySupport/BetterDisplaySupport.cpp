/*
 * Turns BetterDisplay's notifications into commands and writes the settings that make it post
 * them. commands decodes each notification, maps it with command and coalesces what is left; a
 * notification that fails on the way is dropped without ending the stream. restartBetterDisplay
 * asks the app to quit, then waits for its exit or a timeout, and the restored settings are
 * written only on the paths where the app is not running.
 */
#include "BetterDisplaySupport/BetterDisplaySupport.h"

#include "Loggable/LogText.h"

#include <cmath>
#include <tuple>

namespace orvane {

namespace {

SettingsDomain &betterDisplayDomain()
{
    return SettingsStore::domain(BetterDisplaySupport::bundleIdentifier());
}

// On standard output, thinned: anyone on the session bus can post these.
void report(const QString &why)
{
    BetterDisplaySupport::logger().print(why);
}

// The reverse of applyCompatibilitySettings: a key added to one needs its counterpart in the
// other.
void writeRestoredSettings()
{
    BetterDisplaySupport::osdShowBasic().set(true);
    BetterDisplaySupport::osdShowCustom().set(true);
    BetterDisplaySupport::osdIntegrationNotification().set(false);
}

} // namespace

Key<bool> BetterDisplaySupport::osdShowBasic()
{
    return Key<bool>(QStringLiteral("osdShowBasic"), true, betterDisplayDomain());
}

Key<bool> BetterDisplaySupport::osdShowCustom()
{
    return Key<bool>(QStringLiteral("osdShowCustom"), true, betterDisplayDomain());
}

Key<bool> BetterDisplaySupport::osdIntegrationNotification()
{
    return Key<bool>(QStringLiteral("osdIntegrationNotification"), false, betterDisplayDomain());
}

// The order of the checks decides the result. A bad maximum comes first, so even a mute with
// maxValue 0 gives none; mute comes next, so a mute of 1 out of 1 with a symbol is still a plain
// mute. A level kind without a level falls through to the symbol.
std::optional<BetterDisplaySupport::Command> BetterDisplaySupport::command(const BetterDisplayCommand &n)
{
    using T = BetterDisplayCommand::ControlTarget;
    // A level from a zero or negative maximum means nothing; no model
    // should see it.
    if (n.maxValue && *n.maxValue <= 0) {
        report(QStringLiteral("Skipping a BetterDisplay notification with maxValue %1").arg(*n.maxValue));
        return std::nullopt;
    }
    std::optional<double> level;
    if (n.value && n.maxValue) {
        // Converted before dividing, as 1 / 2 in whole numbers would be 0. The level is not
        // clamped: 150 of 100 gives 1.5.
        level = double(*n.value) / double(*n.maxValue);
        if (!std::isfinite(*level)) {
            report(QStringLiteral("Skipping a BetterDisplay notification whose level is not finite"));
            return std::nullopt;
        }
    }
    if (n.controlTarget == T::mute)
        return Command::mute();
    if (level) {
        // gamma stands in for a missing target: it has no case here, so it takes the default and
        // goes on to the symbol.
        switch (n.controlTarget.value_or(T::gamma)) {
        case T::combinedBrightness: return Command::combinedBrightness(*level);
        case T::hardwareBrightness: return Command::hardwareBrightness(*level);
        case T::softwareBrightness: return Command::softwareBrightness(*level);
        case T::volume: return Command::volume(*level);
        default: break;
        }
    }
    if (n.customSymbol) {
        // Only a name, looked up in the symbol catalogue: none is this long.
        if (n.customSymbol->size() > maxSymbolLength) {
            report(QStringLiteral("Skipping a BetterDisplay notification whose symbol name is %1 characters long: %2")
                       .arg(n.customSymbol->size())
                       .arg(LogText::escaped(*n.customSymbol, 40)));
            return std::nullopt;
        }
        return Command::other(level, *n.customSymbol);
    }
    return std::nullopt;
}

// The coalescing key holds the icon besides display and kind, so two custom controls with
// different symbols on one display both get through, though both are of kind other.
Stream<BetterDisplaySupport::DisplayCommand> BetterDisplaySupport::commands(DistributedCenter &center)
{
    return center.notifications(notificationName())
        .compactMap([](const DistributedNotification &n) -> std::optional<DisplayCommand> {
            if (!n.object)
                return std::nullopt;
            const auto decoded = BetterDisplayCommand::decode(n.object->toUtf8());
            if (!decoded) {
                report(decoded.error);
                return std::nullopt;
            }
            // command prints its reason when it refuses a number or a symbol name; a control with
            // no usable level and no symbol is dropped silently.
            if (auto c = command(*decoded.value))
                return DisplayCommand{decoded.value->displayID, *c};
            return std::nullopt;
        })
        .coalesceLatest(
            [](const DisplayCommand &c) { return std::make_tuple(c.first, int(c.second.kind), c.second.icon); });
}

void BetterDisplaySupport::applyCompatibilitySettings()
{
    osdShowBasic().set(false);
    osdShowCustom().set(false);
    osdIntegrationNotification().set(true);
}

// The timeout and the exit race to end the wait; the first sets over, and the other then does
// nothing. The exit callback keeps the workspace's address, so the workspace must outlive the
// wait.
void BetterDisplaySupport::restartBetterDisplay(std::function<void(RestartResult)> done, Workspace &workspace, Clock &clock)
{
    auto finish = [done](RestartResult result) {
        if (done)
            done(result);
    };
    const auto app = workspace.runningApplication(bundleIdentifier());
    // With no process to wait for, the settings go in at once and done is called before this
    // returns.
    if (!app) {
        writeRestoredSettings();
        finish(RestartResult::notRelaunched);
        return;
    }
    // BetterDisplay may write its settings as it quits: ours go in only
    // after its process has gone.
    workspace.terminate(*app);
    // Shared by the callbacks, so it outlives this call.
    struct Wait {
        Subscription exit;
        ScopedTask timeout;
        bool over = false;
    };
    auto wait = std::make_shared<Wait>();
    Workspace *ws = &workspace;
    const AppLocation location = app->location;
    auto end = [wait, finish](RestartResult result) {
        wait->over = true;
        // Breaks the cycle through the callbacks that hold the wait.
        auto exit = std::move(wait->exit);
        wait->timeout.cancel();
        finish(result);
    };
    // Set before subscribing, because the exit may be reported during the subscribe: end then
    // finds a timer to cancel instead of one being scheduled after the wait is over.
    wait->timeout = clock.schedule(seconds(quitTimeout), [wait, end] {
        if (wait->over)
            return;
        logger().error(
            QStringLiteral("BetterDisplay did not quit within %1 seconds; its settings were left unchanged").arg(quitTimeout));
        end(RestartResult::timedOut);
    });
    // If the exit is reported during the subscribe, end runs before the new subscription is stored
    // here; the check below then cancels it, or it would keep the wait alive through its own
    // callback.
    wait->exit = workspace.exited(*app).subscribe([wait, end, ws, location](const bool &) {
        if (wait->over)
            return;
        writeRestoredSettings();
        // An empty location skips the launch; the settings have been restored by then all the
        // same.
        const bool launched = !location.isEmpty() && ws->launch(location);
        end(launched ? RestartResult::relaunched : RestartResult::notRelaunched);
    });
    // It may have gone already, reported while subscribing.
    if (wait->over)
        wait->exit.cancel();
}

} // namespace orvane
