#include "NowPlaying/NowPlayingContents.h"

#include "NowPlaying/NowPlayingPlaceholderView.h"

namespace orvane {

NowPlayingContentView *makeNowPlayingView(NowPlayingTheme theme, DisplayID screenID, NowPlayingServices services)
{
    return new NowPlayingPlaceholderView(theme, screenID, std::move(services));
}

} // namespace orvane
