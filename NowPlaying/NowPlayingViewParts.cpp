/*
 * Holds two function-local statics, built on first use: an initially empty factory and a hover key
 * defaulting to true.
 */
#include "NowPlaying/NowPlayingViewParts.h"

namespace orvane {

MediaProgressFactory &NowPlayingViewParts::defaultProgressView()
{
    static MediaProgressFactory factory;
    return factory;
}

const Key<bool> &NotchNames::notchShowOnHover()
{
    static const Key<bool> key(QStringLiteral("notchShowOnHover"), true);
    return key;
}

} // namespace orvane
