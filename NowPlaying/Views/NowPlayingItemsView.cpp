/*
 * Keeps the state last handed to update() and draws it as it stands at the clock's time. update()
 * sets the targets of the animations, the paint methods read them through now(), and isAnimating()
 * tells whether more frames are needed. Settings are read at each use and not stored, so a paint
 * can see other values than the last update did. Without a clock, time stays at zero and update()
 * passes no springs, so cell scale and texts are taken at once.
 */
#include "NowPlaying/Views/NowPlayingItemsView.h"

#include "Helpers/Drawing.h"
#include "NowPlaying/Model/NowPlayingSettings.h"
#include "NowPlaying/Views/NowPlayingMotion.h"
#include "NowPlaying/Views/NowPlayingSymbols.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace orvane {

QString titleLine(const std::optional<NowPlayingItem> &item, bool hideTitleExtras)
{
    if (!item)
        return {};
    return hideTitleExtras ? item->shortenedTitle() : item->title.value_or(QString());
}

QString artistLine(const std::optional<NowPlayingItem> &item)
{
    return item ? item->artist.value_or(QString()) : QString();
}

double TextColumn::height() const
{
    return QFontMetricsF(titleFont).height() + spacing + QFontMetricsF(artistFont).height();
}

double TextColumn::idealWidth(const QString &title, const QString &artist) const
{
    // Rounded up so that a column given this width passes the fit test in fitLine() and is drawn
    // at full size, uncut.
    return std::ceil(std::max(QFontMetricsF(titleFont).horizontalAdvance(title),
                              QFontMetricsF(artistFont).horizontalAdvance(artist)));
}

void TextColumn::paint(QPainter &painter, const QRectF &rect, const QString &title, const QString &artist, bool dynamic) const
{
    paintTitle(painter, rect, title, dynamic);
    paintArtist(painter, rect, artist, dynamic);
}

void TextColumn::paintTitle(QPainter &painter, const QRectF &rect, const QString &title, bool dynamic, double opacity) const
{
    const FittedLine t = fitLine(title, titleFont, rect.width(), dynamic);
    painter.save();
    // Multiplied with the painter's own opacity so that a fade around the whole view is kept: 0.5
    // outside and 0.4 here draw at 0.2.
    painter.setOpacity(painter.opacity() * opacity);
    painter.setFont(t.font);
    painter.setPen(titleColor);
    // The line's height comes from titleFont, not from the shrunken t.font, so a title that had to
    // shrink stays centred in the same slot and the artist line does not move.
    painter.drawText(QRectF(rect.left(), top(rect), rect.width(), QFontMetricsF(titleFont).height()),
                     Qt::AlignLeft | Qt::AlignVCenter, t.text);
    painter.restore();
}

void TextColumn::paintArtist(QPainter &painter, const QRectF &rect, const QString &artist, bool dynamic, double opacity) const
{
    const FittedLine a = fitLine(artist, artistFont, rect.width(), dynamic);
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.setFont(a.font);
    painter.setPen(artistColor);
    const double y = top(rect) + QFontMetricsF(titleFont).height() + spacing;
    painter.drawText(QRectF(rect.left(), y, rect.width(), QFontMetricsF(artistFont).height()),
                     Qt::AlignLeft | Qt::AlignVCenter, a.text);
    painter.restore();
}

void TextLines::set(const QString &title, const QString &artist, const std::optional<Spring> &spring, Duration now)
{
    // Setting the same texts again must leave a running fade alone; without this return each
    // repeated update would start it over.
    if (title == m_title && artist == m_artist)
        return;
    // A change during a fade fades out what shows most, from where it is.
    double start = 0.0;
    if (m_fade.isAnimating(now)) {
        const double in = progress(now);
        // Before the halfway point the old texts are the more visible ones, so they are put back
        // as the current texts and become the outgoing ones below. The texts that had barely come
        // in are dropped.
        if (in < 0.5) {
            m_title = m_oldTitle;
            m_artist = m_oldArtist;
        }
        // Starts the new fade where the outgoing text already is. At 0.3 the old text shows at
        // 0.7, so the fade starts at 0.3 and draws it at 1 - 0.3 = 0.7; at 0.8 the current text
        // shows at 0.8 and the start is 0.2.
        start = 1.0 - std::max(in, 1.0 - in);
    }
    // The exchange moves the current text into the old one while storing the new, so it has to
    // follow the swap above.
    m_oldTitle = std::exchange(m_title, title);
    m_oldArtist = std::exchange(m_artist, artist);
    m_fade.jumpTo(start);
    m_fade.animateTo(1.0, spring, now);
}

void TextLines::paint(QPainter &painter, const TextColumn &column, const QRectF &rect, const QString &title,
                      const QString &artist, bool dynamic, Duration now) const
{
    const bool fading = isAnimating(now);
    const double in = progress(now);
    auto line = [&](const QString &text, const QString &shown, const QString &old, auto paintLine) {
        // Each line decides for itself. It is drawn plainly at rest, when its text is not the one
        // that was set, or when only the other line changed; cross-fading two equal texts would
        // make the line dip in the middle.
        if (!fading || text != shown || old == shown) {
            (column.*paintLine)(painter, rect, text, dynamic, 1.0);
            return;
        }
        (column.*paintLine)(painter, rect, old, dynamic, 1.0 - in);
        (column.*paintLine)(painter, rect, text, dynamic, in);
    };
    line(title, m_title, m_oldTitle, &TextColumn::paintTitle);
    line(artist, m_artist, m_oldArtist, &TextColumn::paintArtist);
}

// The order matters: the comparisons with the previous state come before the members are
// overwritten, and m_item is stored before title(), artist() and cellPicture(), which read it.
void NowPlayingItemsView::update(bool showExpanded, bool isPlaying, const std::optional<NowPlayingItem> &item)
{
    // Play state moves the cell; the first state and a change of layout
    // are taken at once.
    const bool first = !m_updated;
    const bool playChanged = m_updated && isPlaying != m_isPlaying;
    // A new item's texts fade in over the old ones.
    const bool itemChanged = m_updated && item != m_item;
    // The spring is given only for a change of play state on a view with a clock. If the layout
    // changes in the same call, the cell moves to its new scale on that spring too.
    const std::optional<Spring> spring
        = playChanged && m_clock ? std::optional<Spring>(Animation::snappySpring()) : std::nullopt;
    m_updated = true;
    m_showExpanded = showExpanded;
    m_isPlaying = isPlaying;
    // Compared with the target, not the current value, so that a later update with the same play
    // state does not cut a running spring short. Pausing the compact cell heads for 0.7, and
    // further updates leave it on its way.
    if (cellScale() != m_cellScale.target())
        m_cellScale.animateTo(cellScale(), spring, now());
    const Transition shrink = transition(PopupTransition::shrink, std::nullopt, std::nullopt);
    m_badge.setPresent(showsPauseBadge(), shrink, spring, now());
    m_item = item;
    const bool fade = itemChanged && m_clock;
    m_texts.set(title(), artist(), fade ? std::optional<Spring>(NowPlayingMotion::textSpring()) : std::nullopt, now());
    const bool artwork = cellPicture() == ArtworkRules::Picture::artwork;
    // Reading through the optionals and pointers is covered by cellPicture(): it answers artwork
    // only for an item with a non-null image, and m_item was just set from item.
    if (artwork)
        m_artwork.set(item->id, item->artwork->image->image(), item->client, showExpanded);
    const bool appBadge = artwork
        && ArtworkRules::showsAppBadge(item->client.has_value(), showExpanded,
                                       Keys::nowPlayingShowPlayingApplicationShortcut().get());
    // Only a badge that newly appears on an already updated view gets a start time. One that is
    // there from the first update has none, which appBadgeOpacity() reads as fully shown.
    if (appBadge && !m_appBadge && !first && m_clock)
        m_appBadgeSince = now();
    else if (!appBadge)
        m_appBadgeSince.reset(); // it goes at once
    // Stored last, because the test above needs the previous value to tell a new badge from one
    // that stays.
    m_appBadge = appBadge;
}

double NowPlayingItemsView::appBadgeOpacity() const
{
    return m_appBadgeSince ? ArtworkRules::appBadgeOpacity(toSeconds(now() - *m_appBadgeSince)) : 1.0;
}

bool NowPlayingItemsView::showArtwork() const
{
    return ArtworkRules::showArtwork(m_item, Keys::nowPlayingArtworkShowList().get(),
                                     Keys::nowPlayingArtworkShowToggle().get());
}

ArtworkRules::Picture NowPlayingItemsView::cellPicture() const
{
    return ArtworkRules::cellPicture(m_item, Keys::nowPlayingArtworkShowList().get(),
                                     Keys::nowPlayingArtworkShowToggle().get());
}

QString NowPlayingItemsView::title() const
{
    return titleLine(m_item, Keys::nowPlayingHideSongTitleExtras().get());
}

QString NowPlayingItemsView::artist() const
{
    return artistLine(m_item);
}

TextColumn NowPlayingItemsView::textColumn(const QColor &foreground) const
{
    QColor secondary = foreground;
    // This replaces the foreground's alpha rather than multiplying it, so a translucent foreground
    // also gives an artist line at 0.55.
    secondary.setAlphaF(0.55);
    return {nowPlayingFont(m_showExpanded ? FontRole::title : FontRole::body, QFont::DemiBold),
            nowPlayingFont(FontRole::callout), foreground, secondary};
}

void NowPlayingItemsView::paintGlow(QPainter &painter, const QRectF &cell, bool resizing)
{
    if (cellPicture() == ArtworkRules::Picture::artwork)
        m_artwork.paintGlow(painter, cell, resizing);
}

bool NowPlayingItemsView::isAnimating() const
{
    // The opacity test also covers the half second before the app badge starts to fade. Nothing
    // moves then, but without it the frames could stop and the badge would stay invisible.
    return m_cellScale.isAnimating(now()) || m_badge.isAnimating(now()) || m_texts.isAnimating(now())
        || appBadgeOpacity() < 1;
}

double NowPlayingItemsView::shownCellScale() const
{
    return m_cellScale.value(now());
}

void NowPlayingItemsView::paintCell(QPainter &painter, const QRectF &cell)
{
    const auto picture = cellPicture();
    // With no picture the pause badge is left out as well, even while paused.
    if (picture == ArtworkRules::Picture::nothing)
        return;
    painter.save();
    const double scale = shownCellScale();
    // Moving the origin to the centre, scaling and moving back shrinks the cell about its middle
    // instead of towards the painter's origin.
    painter.translate(cell.center());
    painter.scale(scale, scale);
    painter.translate(-cell.center());
    if (picture == ArtworkRules::Picture::artwork) {
        m_artwork.paint(painter, cell, appBadgeOpacity());
    } else {
        const double side = std::min(cell.width(), cell.height());
        const QRectF square(cell.center().x() - side / 2, cell.center().y() - side / 2, side, side);
        const double pixelScale = std::max(1.0, paintScale(painter));
        // The client is present here, since cellPicture() answers appIcon only for an item that
        // has one. The icon is asked for in device pixels: a 40-point square at a scale of 2 needs
        // 80.
        QImage icon = m_icon.image(*m_item->client, (square.size() * pixelScale).toSize());
        if (!icon.isNull()) {
            // Tells the image its density, so that its device-independent size is in points again
            // when it is fitted into the square.
            icon.setDevicePixelRatio(pixelScale);
            const double blur = ArtworkRules::iconBlurRadius(m_isPlaying);
            painter.drawImage(fittedRect(icon.deviceIndependentSize(), square), blur > 0 ? blurred(icon, blur) : icon);
        }
    }
    painter.restore();
    // Asks the animation rather than showsPauseBadge(), so a badge that is on its way out is still
    // drawn until it has gone.
    if (m_badge.isShown(now())) {
        // Over the cell, not scaled with it.
        const double side = 24;
        const QRectF badge(cell.center().x() - side / 2, cell.center().y() - side / 2, side, side);
        m_badge.paint(painter, badge, badge.adjusted(-10, -10, 10, 10), now(), [&](QPainter &p) { paintBadge(p, badge); });
    }
}

// The path only casts the shadow: two upright bars that roughly follow the pause symbol drawn over
// them. For a side of 24 they span 2.88 to 10.08 and 13.92 to 21.12.
void NowPlayingItemsView::paintBadge(QPainter &painter, const QRectF &badge) const
{
    const double side = badge.width();
    QPainterPath shape;
    shape.addRect(QRectF(badge.left() + side * 0.12, badge.top() + side * 0.08, side * 0.3, side * 0.84));
    shape.addRect(QRectF(badge.right() - side * 0.42, badge.top() + side * 0.08, side * 0.3, side * 0.84));
    paintShadow(painter, shape, 5, QColor(0, 0, 0, int(0.33 * 255)));
    paintSymbol(painter, NowPlayingSymbol::pause, badge, QGuiApplication::palette().color(QPalette::Window));
}

void NowPlayingItemsView::paintText(QPainter &painter, const QRectF &rect, const QColor &foreground) const
{
    // The texts are worked out again from the settings at each paint. If they no longer match what
    // update() set, TextLines::paint() draws them without a fade.
    m_texts.paint(painter, textColumn(foreground), rect, title(), artist(),
                  Keys::nowPlayingDynamicFontSizeEnabled().get(), now());
}

bool NowPlayingItemsView::click(const QPointF &point, const QRectF &cell)
{
    return cellPicture() == ArtworkRules::Picture::artwork && m_artwork.click(point, cell);
}

} // namespace orvane
