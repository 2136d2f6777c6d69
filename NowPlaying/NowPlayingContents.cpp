#include "NowPlaying/NowPlayingContents.h"

#include "NowPlaying/NowPlayingPlaceholderView.h"

namespace orvane {

NowPlayingContentView *makeNowPlayingView(NowPlayingTheme theme, DisplayID screenID)
{
    return new NowPlayingPlaceholderView(theme, screenID);
}

} // namespace orvane
