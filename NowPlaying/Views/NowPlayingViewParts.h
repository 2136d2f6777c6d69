#pragma once

#include "Async/Clock.h"
#include "NowPlaying/Model/NowPlayingModel.h"

#include <QWidget>

#include <functional>

namespace orvane {

// The progress bar of a now-playing view: a widget over the model that the
// view places and sizes (5 points high without labels, 20 with them).
// showSeconds adds the time labels; expandOnHover lets the bar grow under
// the pointer.
using MediaProgressFactory
    = std::function<QWidget *(NowPlayingModel &model, bool showSeconds, bool expandOnHover, QWidget *parent)>;

// What a now-playing view is built from besides its display: the model's
// services, the clock of its timers and where its progress bar comes from
// (unset: the notch kit's media progress view).
struct NowPlayingViewParts {
    NowPlayingServices services;
    Clock *clock = nullptr;
    MediaProgressFactory progressView;

    QWidget *makeProgressView(NowPlayingModel &model, bool showSeconds, bool expandOnHover, QWidget *parent) const;
};

} // namespace orvane
