/*
 * Pure decisions that turn an item, the settings and the view's state into a picture choice or a
 * drawing number. The only thing kept between calls is one constant easing curve, so equal
 * arguments give equal answers. listed() is the base of both picture choices, and hasImage()
 * guards each return of Picture::artwork, so a caller that gets that value may read
 * item->artwork->image directly.
 */
#include "NowPlaying/Views/NowPlayingArtworkRules.h"

#include <QEasingCurve>
#include <QImage>

#include <algorithm>

namespace orvane::ArtworkRules {

bool listed(const NowPlayingClient &client, const NowPlayingClientSet &list)
{
    for (const NowPlayingClient &entry : list)
        if (client.matches(entry.id))
            return true;
    return false;
}

bool showArtwork(const std::optional<NowPlayingItem> &item, const NowPlayingClientSet &list, bool toggle)
{
    if (!item || !item->client)
        return true;
    // With the toggle off, a listed client gives true == false and its artwork is withheld. An
    // empty list therefore lets each client through with the toggle off and withholds the artwork
    // of each client with it on.
    return listed(*item->client, list) == toggle;
}

bool hasImage(const NowPlayingItem &item)
{
    return item.artwork && item.artwork->image && !item.artwork->image->image().isNull();
}

Picture notchPicture(const std::optional<NowPlayingItem> &item, const NowPlayingClientSet &list, bool toggle)
{
    if (!item)
        return Picture::nothing;
    // This test comes before hasImage(), so a withheld client gets its icon even when an image is
    // there. An item without a client skips it and can still show its image.
    if (item->client && listed(*item->client, list) != toggle)
        return Picture::appIcon;
    if (hasImage(*item))
        return Picture::artwork;
    return item->client ? Picture::appIcon : Picture::nothing;
}

Picture cellPicture(const std::optional<NowPlayingItem> &item, const NowPlayingClientSet &list, bool toggle)
{
    if (!item)
        return Picture::nothing;
    if (showArtwork(item, list, toggle) && hasImage(*item))
        return Picture::artwork;
    return item->client ? Picture::appIcon : Picture::nothing;
}

std::optional<NotchArtworkIdentity> notchArtworkIdentity(const std::optional<NowPlayingItem> &item)
{
    if (!item)
        return std::nullopt;
    // An item without a client or image still gives a value, so it differs from having no item. An
    // image that arrives later for the same id flips hasImage and makes the identity unequal.
    return NotchArtworkIdentity{item->client, item->id, hasImage(*item)};
}

double cellScale(bool isPlaying, bool showExpanded)
{
    if (isPlaying)
        return 1.0;
    return showExpanded ? 0.9 : 0.7;
}

bool showsPauseBadge(bool isPlaying, bool showExpanded)
{
    return !isPlaying && !showExpanded;
}

double iconBlurRadius(bool isPlaying)
{
    return isPlaying ? 0.0 : 1.0;
}

double artworkCornerRadius(NowPlayingShape shape, bool showExpanded)
{
    return shape == NowPlayingShape::rounded && !showExpanded ? 30.0 : 10.0;
}

double artworkShadowRadius(BlurMode mode)
{
    return mode == BlurMode::noAccentColor ? 10.0 : 0.0;
}

std::optional<double> glowScale(BlurMode mode)
{
    switch (mode) {
    case BlurMode::noAccentColor: return std::nullopt;
    case BlurMode::accentColor: return 1.1;
    case BlurMode::accentColorFill: return 10.0;
    }
    return std::nullopt;
}

bool showsAppBadge(bool hasClient, bool showExpanded, bool showPlayingApplicationShortcut)
{
    return hasClient && showExpanded && showPlayingApplicationShortcut;
}

double appBadgeOpacity(double secondsSinceShown)
{
    static const QEasingCurve easeInOut = [] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        // The custom curve has to end at (1, 1), the point where progress and value are both
        // complete.
        curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return curve;
    }();
    // Progress through the fade: at 0.675 s it is (0.675 - 0.5) / 0.35 = 0.5, and the symmetric
    // curve gives about 0.5 there.
    const double t = (secondsSinceShown - appBadgeFadeDelay) / appBadgeFadeDuration;
    if (!(t > 0))
        return 0;
    return t >= 1 ? 1.0 : std::clamp(easeInOut.valueForProgress(t), 0.0, 1.0);
}

} // namespace orvane::ArtworkRules
