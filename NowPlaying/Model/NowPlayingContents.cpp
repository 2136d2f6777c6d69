/*
 * Builds the content view for a theme, NowPlayingNotchView for the notch theme and NowPlayingView
 * for the others, and hands it a factory for its models.
 */
#include "NowPlaying/Model/NowPlayingContents.h"

#include "NowPlaying/Views/NowPlayingNotchView.h"
#include "NowPlaying/Views/NowPlayingView.h"

namespace orvane {

NowPlayingContentView *makeNowPlayingView(NowPlayingTheme theme, DisplayID screenID, NowPlayingServices services)
{
    NowPlayingViewParts parts;
    parts.model = nowPlayingModels(std::move(services));
    if (theme == NowPlayingTheme::notch)
        return new NowPlayingNotchView(screenID, std::move(parts));
    return new NowPlayingView(screenID, std::move(parts));
}

} // namespace orvane
