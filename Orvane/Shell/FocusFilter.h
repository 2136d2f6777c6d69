#pragma once

#include "Platform/Settings/Key.h"

#include <QJsonValue>
#include <QString>

#include <optional>

namespace orvane {

// The app's Focus filter, "Filter HUDs": which HUDs may show while a Focus
// is on. Performing it copies its four switches into FocusFilterManager;
// the desktop's Focus tooling performs it through the app's D-Bus interface
// or `orvane --focus-filter`. The filter performed last is kept in the app's
// settings ("focusFilter"), so that the launch applies it again.
struct FFilters {
    bool showNowPlaying = true;
    bool showVolume = true;
    bool showBrightness = true;
    bool showKeyboardBrightness = true;

    bool operator==(const FFilters &) const = default;

    static QString title();
    // "Everything is enabled." or the switched-off HUDs, e.g. "Volume,
    // Keyboard Brightness are disabled.".
    QString subtitle() const;

    // Writes the four switches, in field order, into the shared manager and
    // keeps the filter as the current one.
    void perform() const;

    // The filter performed last, if any.
    static std::optional<FFilters> current();

    // Keys "showNowPlaying", "showVolume", "showBrightness",
    // "showKeyboardBrightness"; a missing key is on, a non-Bool refuses all.
    static std::optional<FFilters> fromJson(const QJsonValue &json);
    QJsonValue toJson() const;

    std::optional<QJsonValue> toSetting() const;
    static std::optional<FFilters> fromSetting(const QJsonValue &stored);
};

namespace Keys {
const OptionalKey<FFilters> &focusFilter();
} // namespace Keys

} // namespace orvane
