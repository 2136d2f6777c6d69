#pragma once

#include "Async/Stream.h"
#include "ExternalAppSupport/ExternalSourceSupport.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvane {

// One level an outside display app reports for one of its displays: a volume
// or brightness level, a mute state, or another of the display's controls
// that the brightness HUD shows under the app's symbol.
struct LevelReport {
    enum class Kind {
        volume,
        brightness
    };

    qint64 display = 0; // the app's display number, kept whole
    Kind kind = Kind::volume;
    // 0...1 by the app's account, passed on as sent; absent for a mute and
    // for a control that sent none.
    std::optional<double> level;
    std::optional<bool> muted; // volume: the output is muted or not
    QString symbol; // brightness: another control, shown with this symbol

    static LevelReport volume(qint64 display, double level) { return {display, Kind::volume, level, {}, {}}; }
    static LevelReport mute(qint64 display, bool muted) { return {display, Kind::volume, {}, muted, {}}; }
    static LevelReport brightness(qint64 display, double level) { return {display, Kind::brightness, level, {}, {}}; }
    static LevelReport control(qint64 display, std::optional<double> level, QString symbol)
    {
        return {display, Kind::brightness, level, {}, std::move(symbol)};
    }

    bool operator==(const LevelReport &) const = default;
};

// An outside app that reports the levels the user changes on its displays.
// Its streams are per subscriber and deliver on the main thread.
class ExternalLevelSource {
public:
    virtual ~ExternalLevelSource() = default;

    // The event source that selects this app.
    virtual ExternalSourceSupport source() const = 0;
    // Whether the app runs now, then every change.
    virtual Stream<bool> isRunning() const = 0;
    // The app's reports for as long as the subscription lasts.
    virtual Stream<LevelReport> reports() const = 0;
};

using ExternalLevelSources = std::vector<ExternalLevelSource *>;

} // namespace orvane
