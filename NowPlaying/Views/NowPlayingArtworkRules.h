#pragma once

#include "MediaBridge/NowPlayingItem.h"
#include "NowPlaying/Model/NowPlayingSettings.h"

#include <optional>

namespace orvane {

// Which picture the now-playing views show for an item, and how the classic
// panel's artwork is sized, rounded and lit. Plain functions of the item and
// the settings, so the views only draw what these say.
namespace ArtworkRules {

// A client is listed when an entry names its id or its parent's id (the
// entry's pid plays no part).
bool listed(const NowPlayingClient &client, const NowPlayingClientSet &list);
// Whether the item's own artwork may show: always without item or client;
// else exactly when listed equals the toggle (toggle off: the list names the
// apps whose artwork is withheld; on: the only apps whose artwork shows).
bool showArtwork(const std::optional<NowPlayingItem> &item, const NowPlayingClientSet &list, bool toggle);
bool hasImage(const NowPlayingItem &item);

// The picture of an artwork box or cell.
enum class Picture {
    artwork, // the item's image
    appIcon, // the playing app's icon, at once (its delay counts as passed)
    nothing,
};
// The notch row's box: the icon where the settings withhold the artwork,
// else the artwork, else the icon, else nothing.
Picture notchPicture(const std::optional<NowPlayingItem> &item, const NowPlayingClientSet &list, bool toggle);
// The classic panel's cell: the same choice in the order the cell makes it.
Picture cellPicture(const std::optional<NowPlayingItem> &item, const NowPlayingClientSet &list, bool toggle);

// What the notch box is redrawn for: the client, the item's id and whether
// there is an image; never the image itself, so a second picture for the
// same item is not shown.
struct NotchArtworkIdentity {
    std::optional<NowPlayingClient> client;
    qint64 id = 0;
    bool hasImage = false;
    bool operator==(const NotchArtworkIdentity &) const = default;
};
std::optional<NotchArtworkIdentity> notchArtworkIdentity(const std::optional<NowPlayingItem> &item);

// What the classic artwork is redrawn for: expanded state, client and track.
struct ResizableArtworkIdentity {
    bool showExpanded = false;
    std::optional<NowPlayingClient> client;
    qint64 trackID = 0;
    bool operator==(const ResizableArtworkIdentity &) const = default;
};

inline constexpr double notchBoxSide = 58;
inline constexpr double notchArtworkCornerRadius = 8;

// The cell's scale: 1 while playing; paused 0.9 expanded, 0.7 compact.
double cellScale(bool isPlaying, bool showExpanded);
// The pause badge over the cell: paused and compact.
bool showsPauseBadge(bool isPlaying, bool showExpanded);
// The blur over an app icon in the cell: 1 point while paused.
double iconBlurRadius(bool isPlaying);

// The classic artwork's corners: 30 for the rounded shape while compact, else 10.
double artworkCornerRadius(NowPlayingShape shape, bool showExpanded);
// The drop shadow's radius: 10 without an accent colour, else none.
double artworkShadowRadius(BlurMode mode);
// The glow behind the artwork: none without an accent colour, else a copy
// blurred by glowBlurRadius and scaled about its centre by this.
std::optional<double> glowScale(BlurMode mode);
inline constexpr double glowBlurRadius = 20;
// The app badge in the artwork's corner: with a client, expanded, and the
// shortcut setting on.
bool showsAppBadge(bool hasClient, bool showExpanded, bool showPlayingApplicationShortcut);
inline constexpr double appBadgeSide = 30;
inline constexpr double appBadgePadding = 5;
// The app badge fades in, eased in and out, half a second after it comes
// (the panel has expanded); it goes at once.
inline constexpr double appBadgeFadeDelay = 0.5;
inline constexpr double appBadgeFadeDuration = 0.35;
double appBadgeOpacity(double secondsSinceShown);

} // namespace ArtworkRules

} // namespace orvane
