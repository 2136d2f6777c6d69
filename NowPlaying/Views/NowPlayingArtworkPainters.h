#pragma once

#include "NowPlaying/Views/NowPlayingArtworkRules.h"

#include <QIcon>
#include <QImage>
#include <QPainter>

#include <optional>

namespace orvane {

// The playing app's icon as a picture, looked up once per client (the
// lookup reads desktop entries); a plain tile where the icon theme has none.
class ClientIconCache {
public:
    QImage image(const NowPlayingClient &client, const QSize &pixels);

private:
    static QImage genericAppIcon(const QSize &pixels);

    std::optional<NowPlayingClient> m_client;
    QIcon m_icon;
    QImage m_image;
};

// A picture scaled to fit rect, aspect kept, centred.
QRectF fittedRect(const QSizeF &picture, const QRectF &rect);

// The picture at the leading end of the notch row: the artwork, or the app's
// icon where the settings withhold the artwork or there is none. It takes a
// new item only when the item's identity (client, id, whether there is an
// image) changed, so a second picture for the same item is not shown and the
// many elapsed-time updates redraw nothing.
class NowPlayingNotchArtworkView {
public:
    // Whether the box changed (false: the kept picture stays).
    bool setItem(const std::optional<NowPlayingItem> &item);
    ArtworkRules::Picture picture() const;
    // Draws into the box (58 high, at least 58 wide).
    void paint(QPainter &painter, const QRectF &box);
    const std::optional<NowPlayingItem> &item() const { return m_item; }

private:
    std::optional<NowPlayingItem> m_item;
    std::optional<ArtworkRules::NotchArtworkIdentity> m_identity;
    ClientIconCache m_icon;
};

// The classic panel's artwork: the picture with rounded corners (by shape
// and state), a soft shadow or a glow of its own colours (by the accent
// setting), and in the expanded panel a badge of the playing app that opens
// it. A new picture is taken only for a new track, client or expanded state.
// The glow is blurred once per track and size and kept, so progress ticks
// and hover repaint a kept picture.
class ResizableArtworkView {
public:
    // Whether the view took the values (false: same identity, kept as it was).
    bool set(qint64 trackID, const QImage &artwork, const std::optional<NowPlayingClient> &client, bool showExpanded);
    const ArtworkRules::ResizableArtworkIdentity &identity() const { return m_identity; }

    // Where the artwork stands inside rect.
    QRectF artworkRect(const QRectF &rect) const;
    // The glow, behind everything of the panel that follows the artwork.
    // resizing: the artwork is changing size from frame to frame; the kept
    // glow of the track is stretched to it rather than blurred anew.
    void paintGlow(QPainter &painter, const QRectF &rect, bool resizing = false);
    // Shadow, artwork and badge (at badgeOpacity).
    void paint(QPainter &painter, const QRectF &rect, double badgeOpacity = 1.0);
    // Where the badge takes clicks; empty when it is not shown.
    QRectF badgeRect(const QRectF &rect) const;
    // A click on the badge opens the playing app; true when it was on it.
    bool click(const QPointF &point, const QRectF &rect);
    // How many times the glow was blurred (for tests and benchmarks).
    int glowRenders() const { return m_glowRenders; }

private:
    ArtworkRules::ResizableArtworkIdentity m_identity;
    QImage m_artwork;
    bool m_hasValues = false;
    QImage m_glow;
    struct GlowKey {
        qint64 trackID = 0;
        QSize size;
        double scale = 0;
        bool operator==(const GlowKey &) const = default;
    } m_glowKey;
    int m_glowRenders = 0;
    ClientIconCache m_icon;
};

} // namespace orvane
