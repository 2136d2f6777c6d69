/*
 * Builds a view's progress bar with the factory it was given or, where none is set, as a
 * MediaProgressView on the parts' clock or else the main one.
 */
#include "NowPlaying/Views/NowPlayingViewParts.h"

#include "NowPlaying/Views/MediaProgressView.h"

namespace orvane {

QWidget *NowPlayingViewParts::makeProgressView(NowPlayingViewModel &model, bool showSeconds, bool expandOnHover,
                                               QWidget *parent) const
{
    if (progressView)
        return progressView(model, showSeconds, expandOnHover, parent);
    return new MediaProgressView(mediaProgressSource(model), showSeconds, expandOnHover, parent,
                                 clock ? *clock : Clock::main());
}

} // namespace orvane
