#pragma once

#include "Async/Clock.h"
#include "Async/Stream.h"
#include "BetterDisplaySupport/BetterDisplayCommand.h"
#include "Loggable/Loggable.h"
#include "Platform/DistributedCenter/DistributedCenter.h"
#include "Platform/Settings/Key.h"
#include "Platform/Workspace/Workspace.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace orvane {

// The BetterDisplay integration: its OSD notifications as commands, and the
// settings of its own that make it post them instead of drawing its OSD.
struct BetterDisplaySupport : Loggable<BetterDisplaySupport> {
    // A change BetterDisplay reports; every value is a level, BetterDisplay's
    // value divided by its maximum.
    struct Command {
        enum class Kind {
            combinedBrightness,
            volume,
            mute,
            hardwareBrightness,
            softwareBrightness,
            other
        };
        Kind kind = Kind::other;
        std::optional<double> value;
        QString icon; // a symbol name, for other only

        static Command combinedBrightness(double v) { return {Kind::combinedBrightness, v, {}}; }
        static Command volume(double v) { return {Kind::volume, v, {}}; }
        static Command mute() { return {Kind::mute, std::nullopt, {}}; }
        static Command hardwareBrightness(double v) { return {Kind::hardwareBrightness, v, {}}; }
        static Command softwareBrightness(double v) { return {Kind::softwareBrightness, v, {}}; }
        static Command other(std::optional<double> v, QString icon) { return {Kind::other, v, std::move(icon)}; }

        bool operator==(const Command &) const = default;
    };
    using DisplayCommand = std::pair<qint64, Command>;

    enum class RestartResult {
        relaunched, // it quit, the settings were restored, it was started again
        notRelaunched, // the settings were restored; it was not running or cannot be started
        timedOut, // it did not quit in time; nothing was changed
    };

    static QString bundleIdentifier() { return QStringLiteral("pro.betterdisplay.BetterDisplay"); }
    static QString notificationName() { return QStringLiteral("com.betterdisplay.BetterDisplay.osd"); }
    // How long a restart waits for BetterDisplay to quit.
    static constexpr double quitTimeout = 5.0;

    // BetterDisplay's own settings, in its own domain.
    static Key<bool> osdShowBasic();
    static Key<bool> osdShowCustom();
    static Key<bool> osdIntegrationNotification();

    // (display ID, command) for every usable notification; each subscriber
    // observes on its own. Never ends from this side. Notifications that come
    // within one turn of the event loop arrive at the next, only the latest
    // of each display and kind.
    static Stream<DisplayCommand> commands(DistributedCenter &center = DistributedCenter::shared());

    // The command a decoded notification stands for, if any. A maximum of 0
    // or less, a level that is not finite, or a symbol name longer than
    // maxSymbolLength gives none.
    static std::optional<Command> command(const BetterDisplayCommand &notification);
    static constexpr qsizetype maxSymbolLength = 100;

    // BetterDisplay posts its OSD notifications and draws no OSD of its own.
    static void applyCompatibilitySettings();

    // Asks BetterDisplay to quit; once it has exited, restores its settings
    // and starts it again from where it ran. Returns at once; done (if given)
    // hears how it went.
    static void restartBetterDisplay(std::function<void(RestartResult)> done = {},
                                     Workspace &workspace = Workspace::shared(), Clock &clock = Clock::main());
};

} // namespace orvane
