#pragma once

#include "Async/Clock.h"
#include "NowPlaying/NowPlayingModel.h"
#include "Platform/Settings/Key.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace orvane {

// The progress bar of a now-playing view, made by the notch kit: a widget
// over the model that the view places and sizes (5 points high without
// labels, 20 with them). showSeconds adds the time labels; expandOnHover
// lets the bar grow under the pointer.
using MediaProgressFactory
    = std::function<QWidget *(NowPlayingModel &model, bool showSeconds, bool expandOnHover, QWidget *parent)>;

// What a now-playing view is built from besides its display: the model's
// services, the clock of its timers and where its progress bar comes from
// (none: the view has no progress bar).
struct NowPlayingViewParts {
    NowPlayingServices services;
    Clock *clock = nullptr;
    MediaProgressFactory progressView;

    // The factory the app's views use unless given another; the notch kit
    // installs its progress view here.
    static MediaProgressFactory &defaultProgressView();
};

// The notch kit's names that the now-playing views read.
namespace NotchNames {
// Whether hovering over the notch opens the now-playing view (the notch
// kit's own key; the same name and default, so one setting).
const Key<bool> &notchShowOnHover();
inline const QString mouseInsideNotch = QStringLiteral("mouseInsideNotch");
inline const QString mouseOutsideNotch = QStringLiteral("mouseOutsideNotch");
} // namespace NotchNames

} // namespace orvane
