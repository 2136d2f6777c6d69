#pragma once

#include "Helpers/Transitions.h"
#include "NowPlaying/Views/NowPlayingArtworkPainters.h"
#include "NowPlaying/Views/NowPlayingFonts.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <optional>

namespace orvane {

// The title line: the shortened title when title extras are hidden, else
// the title; empty without item or title.
QString titleLine(const std::optional<NowPlayingItem> &item, bool hideTitleExtras);
QString artistLine(const std::optional<NowPlayingItem> &item);

// Title above artist, each on one line that shrinks to 80 % and then ends in
// "…" (cut at once without dynamic sizing). Drawn verbatim.
struct TextColumn {
    QFont titleFont;
    QFont artistFont;
    QColor titleColor;
    QColor artistColor;
    double spacing = 2;

    double height() const;
    // The width the two lines take at their full size.
    double idealWidth(const QString &title, const QString &artist) const;
    void paint(QPainter &painter, const QRectF &rect, const QString &title, const QString &artist, bool dynamic) const;
    // One line at its place in rect, at the painter's opacity times opacity.
    void paintTitle(QPainter &painter, const QRectF &rect, const QString &title, bool dynamic, double opacity = 1) const;
    void paintArtist(QPainter &painter, const QRectF &rect, const QString &artist, bool dynamic, double opacity = 1) const;

private:
    double top(const QRectF &rect) const { return rect.center().y() - height() / 2; }
};

// The title and artist as they change: a line whose text changes fades the
// old text out while the new one fades in, on a spring; the other line stays.
// At rest the column is drawn exactly as TextColumn::paint draws it.
class TextLines {
public:
    // The texts shown from now; a change fades along spring (none: at once).
    void set(const QString &title, const QString &artist, const std::optional<Spring> &spring, Duration now);
    bool isAnimating(Duration now) const { return m_fade.isAnimating(now); }
    // How far the new texts have come in (0…1).
    double progress(Duration now) const { return std::clamp(m_fade.value(now), 0.0, 1.0); }
    // Draws title and artist; texts other than the ones set (a setting
    // changed them since) are drawn as they are, without a fade.
    void paint(QPainter &painter, const TextColumn &column, const QRectF &rect, const QString &title,
               const QString &artist, bool dynamic, Duration now) const;

private:
    QString m_title, m_artist;
    QString m_oldTitle, m_oldArtist;
    Animated<double> m_fade{1.0};
};

// The content of the classic panel's row: the artwork cell and the text
// column, which the panel lays side by side (compact) or one above the
// other (expanded). The cell shows the item's artwork where the settings
// allow it (the classic artwork view), else the playing app's icon, else
// nothing; while paused it shrinks (0.7 compact, 0.9 expanded), an icon is
// blurred by 1 point, and the compact cell carries a pause badge. With a
// clock, a change of play state moves the cell's scale on the snappy spring
// and the badge comes and goes shrinking from 1.2 with a fade, a new title
// or artist fades in over the old one, and the app badge of the expanded
// artwork fades in after a delay.
class NowPlayingItemsView {
public:
    void setClock(Clock *clock) { m_clock = clock; }
    void update(bool showExpanded, bool isPlaying, const std::optional<NowPlayingItem> &item);
    // The cell's scale and the badges are still moving.
    bool isAnimating() const;
    // The cell's scale at the clock's time now.
    double shownCellScale() const;

    ArtworkRules::Picture cellPicture() const;
    bool showArtwork() const;
    double cellScale() const { return ArtworkRules::cellScale(m_isPlaying, m_showExpanded); }
    bool showsPauseBadge() const { return ArtworkRules::showsPauseBadge(m_isPlaying, m_showExpanded); }
    // The artwork's app badge at the clock's time now: 0 while it waits to
    // fade in, 1 once in (or when it has not come).
    double appBadgeOpacity() const;

    ResizableArtworkView &artwork() { return m_artwork; }
    TextColumn textColumn(const QColor &foreground) const;
    QString title() const;
    QString artist() const;

    void paintGlow(QPainter &painter, const QRectF &cell, bool resizing = false);
    void paintCell(QPainter &painter, const QRectF &cell);
    void paintText(QPainter &painter, const QRectF &rect, const QColor &foreground) const;
    // A click on the cell: the artwork's badge opens the app.
    bool click(const QPointF &point, const QRectF &cell);

private:
    Duration now() const { return m_clock ? m_clock->now() : Duration::zero(); }
    void paintBadge(QPainter &painter, const QRectF &badge) const;

    Clock *m_clock = nullptr;
    bool m_showExpanded = false;
    bool m_isPlaying = false;
    bool m_updated = false;
    Animated<double> m_cellScale{1.0};
    PresenceAnimation m_badge;
    TextLines m_texts;
    bool m_appBadge = false;
    std::optional<Duration> m_appBadgeSince; // fading in since then
    std::optional<NowPlayingItem> m_item;
    ResizableArtworkView m_artwork;
    ClientIconCache m_icon;
};

} // namespace orvane
