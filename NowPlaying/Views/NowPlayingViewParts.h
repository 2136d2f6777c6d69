#pragma once

#include "Async/Clock.h"
#include "NowPlaying/Views/NowPlayingViewModel.h"
#include "Platform/Screens/ScreenProvider.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace orvane {

// The progress bar of a now-playing view: a widget over the model that the
// view places and sizes (5 points high without labels, 20 with them).
// showSeconds adds the time labels; expandOnHover lets the bar grow under
// the pointer.
using MediaProgressFactory
    = std::function<QWidget *(NowPlayingViewModel &model, bool showSeconds, bool expandOnHover, QWidget *parent)>;
// The model behind the view of a screen (the notch view's when isNotch).
using NowPlayingModelFactory = std::function<std::unique_ptr<NowPlayingViewModel>(DisplayID screenID, bool isNotch)>;

// What a now-playing view is built from besides its display: where its
// model comes from (the app's: nowPlayingModels() over its services), the
// clock of its timers and where its progress bar comes from (unset: the
// notch kit's media progress view).
struct NowPlayingViewParts {
    NowPlayingModelFactory model;
    Clock *clock = nullptr;
    MediaProgressFactory progressView;

    QWidget *makeProgressView(NowPlayingViewModel &model, bool showSeconds, bool expandOnHover, QWidget *parent) const;
};

} // namespace orvane
