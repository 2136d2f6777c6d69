/*
 * Draws now-playing artwork, its glow and the playing app's icon, keeping the costly results
 * between paints. A setter first compares the identity of what it is given and ignores the values
 * if it is unchanged; the paint methods then work from the stored values and read the user
 * settings at each call. Pictures are fitted into the caller's rectangle by one shared function,
 * so drawing, glow and badge placement agree on where the artwork is. Icons come from a small
 * cache that each view owns.
 */
#include "NowPlaying/Views/NowPlayingArtworkPainters.h"

#include "Helpers/Drawing.h"
#include "NowPlaying/Model/NowPlayingSettings.h"
#include "NowPlaying/Views/NowPlayingClientApp.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvane {

QImage ClientIconCache::image(const NowPlayingClient &client, const QSize &pixels)
{
    if (m_client != client) {
        m_client = client;
        m_icon = NowPlayingClientApp::icon(client);
        // Dropping the picture as well forces a new one below, even when the new client's icon is
        // wanted at the same size.
        m_image = {};
    }
    // Only the last size is kept, so asking for another size renders the icon again without
    // repeating the lookup.
    if (m_image.size() != pixels) {
        m_image = m_icon.pixmap(pixels).toImage();
        if (m_image.isNull())
            m_image = genericAppIcon(pixels);
    }
    return m_image;
}

QImage ClientIconCache::genericAppIcon(const QSize &pixels)
{
    // Where the icon theme has not even the generic icon: a plain tile.
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The insets are shares of the size: at 100 pixels the tile is 84 wide with a radius of about
    // 18.5, and the lighter square inside it about 37 wide.
    const QRectF tile
        = QRectF(QPointF(0, 0), QSizeF(pixels))
              .adjusted(pixels.width() * 0.08, pixels.height() * 0.08, -pixels.width() * 0.08, -pixels.height() * 0.08);
    const double radius = tile.width() * 0.22;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(128, 128, 136));
    p.drawRoundedRect(tile, radius, radius);
    p.setBrush(QColor(235, 235, 240));
    const QRectF inner
        = tile.adjusted(tile.width() * 0.28, tile.height() * 0.28, -tile.width() * 0.28, -tile.height() * 0.28);
    p.drawRoundedRect(inner, radius / 3, radius / 3);
    return image;
}

QRectF fittedRect(const QSizeF &picture, const QRectF &rect)
{
    // The empty result tells callers that there is nothing to draw, and it avoids scaling from a
    // zero side.
    if (picture.isEmpty())
        return {};
    // A 400×200 picture in a 58×58 box becomes 58×29, placed 14.5 below the top.
    const QSizeF fitted = picture.scaled(rect.size(), Qt::KeepAspectRatio);
    return QRectF(rect.center().x() - fitted.width() / 2, rect.center().y() - fitted.height() / 2, fitted.width(),
                  fitted.height());
}

namespace {
QSize pixelsFor(const QSizeF &points, const QPainter &painter)
{
    // The scale does not go below 1, and sides are rounded up to at least one pixel: 20.3 points
    // at scale 2 ask for 41 pixels.
    const double scale = std::max(1.0, paintScale(painter));
    return QSize(std::max(1, int(std::ceil(points.width() * scale))), std::max(1, int(std::ceil(points.height() * scale))));
}

void drawIcon(QPainter &painter, ClientIconCache &cache, const NowPlayingClient &client, const QRectF &rect)
{
    const double side = std::min(rect.width(), rect.height());
    const QRectF square(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    const QImage icon = cache.image(client, pixelsFor(square.size(), painter));
    if (!icon.isNull())
        painter.drawImage(fittedRect(icon.size(), square), icon);
}

QPainterPath rounded(const QRectF &rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}
} // namespace

// ---- The notch row's box ----

bool NowPlayingNotchArtworkView::setItem(const std::optional<NowPlayingItem> &item)
{
    auto identity = ArtworkRules::notchArtworkIdentity(item);
    // An item with an unchanged identity is dropped whole, so item() goes on returning the earlier
    // one with its old times.
    if (identity == m_identity)
        return false;
    m_identity = std::move(identity);
    m_item = item;
    return true;
}

ArtworkRules::Picture NowPlayingNotchArtworkView::picture() const
{
    return ArtworkRules::notchPicture(m_item, Keys::nowPlayingArtworkShowList().get(),
                                      Keys::nowPlayingArtworkShowToggle().get());
}

void NowPlayingNotchArtworkView::paint(QPainter &painter, const QRectF &box)
{
    switch (picture()) {
    case ArtworkRules::Picture::artwork: {
        // Nothing is checked before these dereferences: the rules may answer artwork only for an
        // item that has an image, and appIcon only for one that has a client.
        const QImage &image = m_item->artwork->image->image();
        const QRectF target = fittedRect(image.size(), box);
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Intersecting keeps a clip the caller has already set; replacing it would let the artwork
        // spill outside.
        painter.setClipPath(rounded(target, ArtworkRules::notchArtworkCornerRadius), Qt::IntersectClip);
        painter.drawImage(target, image);
        painter.restore();
        break;
    }
    case ArtworkRules::Picture::appIcon: drawIcon(painter, m_icon, *m_item->client, box); break;
    case ArtworkRules::Picture::nothing: break;
    }
}

// ---- The classic panel's artwork ----

bool ResizableArtworkView::set(qint64 trackID, const QImage &artwork, const std::optional<NowPlayingClient> &client,
                               bool showExpanded)
{
    const ArtworkRules::ResizableArtworkIdentity identity{showExpanded, client, trackID};
    // The flag lets the first call through even when its values happen to equal the default
    // identity.
    if (m_hasValues && identity == m_identity)
        return false;
    m_hasValues = true;
    m_identity = identity;
    m_artwork = artwork;
    return true;
}

QRectF ResizableArtworkView::artworkRect(const QRectF &rect) const
{
    return fittedRect(m_artwork.size(), rect);
}

void ResizableArtworkView::paintGlow(QPainter &painter, const QRectF &rect, bool resizing)
{
    const auto scale = ArtworkRules::glowScale(Keys::nowPlayingUseArtworkAccentColor().get());
    const QRectF art = artworkRect(rect);
    if (!scale || art.isEmpty())
        return;
    // The blur is made at a resolution where it shows no pixels, once per
    // track and size, and scaled up from there.
    const double resolution = blurScale(ArtworkRules::glowBlurRadius, std::max(1.0, paintScale(painter)));
    // The size is rounded to whole points, so widths of 100.2 and 100.4 share one blurred glow.
    const GlowKey key{m_identity.trackID, art.size().toSize(), resolution};
    // The stretched glow keeps its old key. The first paint after the resizing therefore sees a
    // different size and blurs once for the final one.
    const bool stretchKept
        = resizing && !m_glow.isNull() && key.trackID == m_glowKey.trackID && key.scale == m_glowKey.scale;
    if (!stretchKept && (m_glow.isNull() || !(key == m_glowKey))) {
        // The margin gives the blur room to fade out around the artwork. The rectangle drawn below
        // has to use the same margin, or the glow would not line up with the artwork.
        const double margin = ArtworkRules::glowBlurRadius * 3;
        QImage source((art.size() + QSizeF(2 * margin, 2 * margin)).toSize() * resolution,
                      QImage::Format_ARGB32_Premultiplied);
        source.fill(Qt::transparent);
        {
            // Scaled by hand: painters on pictures below one pixel per point
            // draw them at one.
            QPainter p(&source);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.scale(resolution, resolution);
            p.drawImage(QRectF(QPointF(margin, margin), art.size()), m_artwork);
        }
        // Set only after drawing: with a ratio above 1 already in place, the painter would scale
        // by itself on top of the scaling by hand.
        source.setDevicePixelRatio(resolution);
        m_glow = blurred(source, ArtworkRules::glowBlurRadius);
        m_glowKey = key;
        ++m_glowRenders;
    }
    const double margin = ArtworkRules::glowBlurRadius * 3;
    const QRectF glowRect = art.adjusted(-margin, -margin, margin, margin);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Moving the centre to the origin and back makes the glow grow evenly on all sides instead of
    // away from the painter's origin.
    painter.translate(glowRect.center());
    painter.scale(*scale, *scale);
    painter.translate(-glowRect.center());
    painter.drawImage(glowRect, m_glow);
    painter.restore();
}

void ResizableArtworkView::paint(QPainter &painter, const QRectF &rect, double badgeOpacity)
{
    const QRectF art = artworkRect(rect);
    if (art.isEmpty())
        return;
    const double radius = ArtworkRules::artworkCornerRadius(Keys::nowPlayingShape().get(), m_identity.showExpanded);
    // The radius is held to half the shorter side, so a 40×20 picture gets at most 10.
    const QPainterPath shape = rounded(art, std::min(radius, std::min(art.width(), art.height()) / 2));
    const double shadow = ArtworkRules::artworkShadowRadius(Keys::nowPlayingUseArtworkAccentColor().get());
    // The shadow falls outside the shape, so it has to be drawn before the clip is set, and under
    // the artwork.
    if (shadow > 0)
        paintShadow(painter, shape, shadow, QColor(0, 0, 0, int(0.33 * 255)));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.drawImage(art, m_artwork);
    painter.restore();
    const QRectF badge = badgeRect(rect);
    if (badge.isEmpty() || badgeOpacity <= 0)
        return;
    painter.save();
    // Multiplied into the painter's own opacity, so a badge inside a fading panel fades along with
    // it.
    if (badgeOpacity < 1)
        painter.setOpacity(painter.opacity() * badgeOpacity);
    drawIcon(painter, m_icon, *m_identity.client, badge);
    painter.restore();
}

QRectF ResizableArtworkView::badgeRect(const QRectF &rect) const
{
    // A missing client has to give an empty rectangle here, because paint and click dereference
    // the client once the badge has an area.
    if (!ArtworkRules::showsAppBadge(m_identity.client.has_value(), m_identity.showExpanded,
                                     Keys::nowPlayingShowPlayingApplicationShortcut().get()))
        return {};
    const QRectF art = artworkRect(rect);
    const double pad = ArtworkRules::appBadgePadding, side = ArtworkRules::appBadgeSide;
    return QRectF(art.left() + pad, art.bottom() - pad - side, side, side);
}

bool ResizableArtworkView::click(const QPointF &point, const QRectF &rect)
{
    // The empty rectangle of a hidden badge contains no point, so such a click is left to the
    // caller.
    if (!badgeRect(rect).contains(point))
        return false;
    NowPlayingClientApp::openApplication(*m_identity.client);
    return true;
}

} // namespace orvane
