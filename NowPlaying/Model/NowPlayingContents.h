#pragma once

#include "NowPlaying/Model/NowPlayingModel.h"
#include "NowPlaying/Model/NowPlayingSettingTypes.h"
#include "Platform/Screens/ScreenProvider.h"

namespace orvane {

class NowPlayingContentView;

// The now-playing view of a style for a screen: the one place that picks the
// view, so the views of each style are swapped in here, each over a
// NowPlayingModel of services.
NowPlayingContentView *makeNowPlayingView(NowPlayingTheme theme, DisplayID screenID, NowPlayingServices services = {});

} // namespace orvane
