#include "NowPlaying/NowPlayingContents.h"

#include "NowPlaying/NowPlayingNotchView.h"
#include "NowPlaying/NowPlayingView.h"

namespace orvane {

NowPlayingContentView *makeNowPlayingView(NowPlayingTheme theme, DisplayID screenID)
{
    if (theme == NowPlayingTheme::notch)
        return new NowPlayingNotchView(screenID);
    return new NowPlayingView(screenID);
}

} // namespace orvane
