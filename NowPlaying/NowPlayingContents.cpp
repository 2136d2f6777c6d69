/*
 * Creates the view for a theme, the notch view or else the classic one, moving the services into
 * its parts; the caller takes ownership of the result.
 */
#include "NowPlaying/NowPlayingContents.h"

#include "NowPlaying/NowPlayingNotchView.h"
#include "NowPlaying/NowPlayingView.h"

namespace orvane {

NowPlayingContentView *makeNowPlayingView(NowPlayingTheme theme, DisplayID screenID, NowPlayingServices services)
{
    NowPlayingViewParts parts;
    parts.services = std::move(services);
    if (theme == NowPlayingTheme::notch)
        return new NowPlayingNotchView(screenID, std::move(parts));
    return new NowPlayingView(screenID, std::move(parts));
}

} // namespace orvane
