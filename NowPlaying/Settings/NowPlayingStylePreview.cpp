/*
 * Puts a real now-playing view, fed with a made-up track, into a graphics scene and scales that
 * scene to fit the widget. The constructor builds the view and its model; play() then hands over
 * the track and schedules its own next run, while place() redoes the geometry at construction, on
 * each resize and when the view reports a change. Track timestamps and the model's idea of now
 * both come from m_clock through wallTime(), so they agree. place() alone writes m_scale, which
 * shownRect() needs to turn scene coordinates into the preview's.
 */
#include "NowPlaying/Settings/NowPlayingStylePreview.h"

#include "NowPlaying/Model/NowPlayingModel.h"
#include "NowPlaying/Views/NowPlayingNotchView.h"
#include "NowPlaying/Views/NowPlayingView.h"
#include "Platform/Screens/ScreenProvider.h"

#include <QCoreApplication>
#include <QGraphicsPathItem>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QLinearGradient>
#include <QPainter>

#include <QPainterPath>
#include <algorithm>

namespace orvane {

namespace {
constexpr double sampleLength = 200;
constexpr double sampleStart = 70;

QImage sampleCover()
{
    QImage cover(300, 300, QImage::Format_ARGB32);
    QPainter p(&cover);
    QLinearGradient g(0, 0, 300, 300);
    g.setColorAt(0, QColor(230, 90, 60));
    g.setColorAt(1, QColor(60, 80, 200));
    // A new QImage has uninitialised pixels, so the gradient must cover the whole rectangle before
    // the ring is drawn.
    p.fillRect(cover.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 12));
    p.drawEllipse(QPointF(150, 150), 80, 80);
    return cover;
}

DisplayID previewScreen()
{
    const auto main = ScreenProvider::current().mainScreen();
    // Falls back to 0 when there is no main screen or it has no display ID.
    return main && main->displayID ? *main->displayID : 0;
}

// Takes the clock's reading as milliseconds since the Unix epoch, in UTC, so playback time follows
// the given clock even where that differs from the system time.
QDateTime wallTime(Clock &clock)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}
} // namespace

NowPlayingStylePreview::NowPlayingStylePreview(NowPlayingTheme theme, QWidget *parent)
    : QGraphicsView(parent), m_theme(theme), m_clock(Clock::main())
{
    setObjectName(QStringLiteral("nowPlayingStylePreview"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    viewport()->setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFrameShape(QFrame::NoFrame);
    setInteractive(false);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // By default a scene smaller than the view is centred; anchoring it top left keeps scene point
    // (0, 0) at the preview's corner, which shownRect() relies on.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // The wallpaper of the preview area shows through.
    setBackgroundBrush(Qt::NoBrush);
    setStyleSheet(QStringLiteral("background: transparent"));
    viewport()->setAutoFillBackground(false);
    setScene(new QGraphicsScene(this));

    NowPlayingViewParts parts;
    parts.clock = &m_clock;
    NowPlayingServices services;
    services.clock = &m_clock;
    services.preview = true;
    // Captures the clock's address and not this, so the function doesn't depend on the preview
    // still existing.
    services.now = [clock = &m_clock] { return wallTime(*clock); };
    parts.model = nowPlayingModels(std::move(services));
    if (theme == NowPlayingTheme::notch) {
        // Empty until place() gives it a path. It is added before the view because items of equal
        // z value stack in the order they were added, and the bar has to lie behind the row.
        m_bar = scene()->addPath(QPainterPath(), Qt::NoPen, Qt::black);
        m_view = new NowPlayingNotchView(previewScreen(), std::move(parts));
    } else {
        m_view = new NowPlayingView(previewScreen(), std::move(parts));
    }
    m_view->setAttribute(Qt::WA_TranslucentBackground);
    // The proxy takes ownership of the view, which must have no parent here. m_view is a QPointer,
    // so it turns null once the view is destroyed.
    m_proxy = scene()->addWidget(m_view);

    HUDEnvironment environment;
    environment.editModeKind = HUDKind::nowPlaying;
    if (theme == NowPlayingTheme::notch)
        environment.notchSize = QSizeF(0, notchBarHeight);
    m_view->setEnvironment(environment);
    // The notch row grows and shrinks with its buttons and texts; the panel
    // with the scaling.
    connect(m_view, &NowPlayingContentView::changed, this, [this] { place(); });
    // The track goes in first, so the first measurement in place() is made with it set.
    play();
    place();
}

NowPlayingStylePreview::~NowPlayingStylePreview() = default;

// The made-up track, from where it starts again each time it ends.
void NowPlayingStylePreview::play()
{
    // Drawn once, then shared by every preview and every restart.
    static const MediaImage cover(sampleCover());
    NowPlayingItem item = NowPlayingItem::make(1, true, cover);
    item.title = QCoreApplication::translate("NowPlayingStylePreview", "Song Title");
    item.artist = QCoreApplication::translate("NowPlayingStylePreview", "Artist");
    item.duration = sampleLength;
    item.elapsedTime = sampleStart;
    item.timestamp = wallTime(m_clock);
    auto *view = m_view.data();
    if (auto *classic = qobject_cast<NowPlayingView *>(view))
        classic->model().setNowPlaying(item);
    else if (auto *notch = qobject_cast<NowPlayingNotchView *>(view))
        notch->model().setNowPlaying(item);
    // Starting at 70 of 200 seconds leaves 130 to play; then play() runs again with a fresh
    // timestamp and schedules the following round.
    m_restart = m_clock.schedule(seconds(sampleLength - sampleStart), this, [this] { play(); });
}

QSizeF NowPlayingStylePreview::neededSize() const
{
    // The classic view is stretched over the whole canvas, so its need is read from the panel in
    // its layout. The notch view's size hint is the row itself.
    if (auto *classic = qobject_cast<NowPlayingView *>(m_view.data())) {
        const QSizeF panel = classic->panelLayout().panel.size();
        return panel + QSizeF(2 * ClassicNowPlaying::outerPadding, 2 * ClassicNowPlaying::outerPadding);
    }
    return QSizeF(m_view->sizeHint()) + QSizeF(0, notchBarHeight);
}

// The view at its real size on a canvas the preview's size, or larger by as
// much as the view needs, the whole canvas scaled into the preview.
void NowPlayingStylePreview::place()
{
    // A width or height of 0 would make the scale 0, and the canvas size is found by dividing by
    // it.
    if (!m_view || width() <= 0 || height() <= 0)
        return;
    const QSizeF area = size();
    const QSizeF needed = neededSize();
    // The tighter direction decides, and nothing is enlarged beyond 1. A need of 720 by 140 in a
    // 360 by 140 preview gives 0.5 and a canvas of 720 by 280. The inner max keeps an empty or
    // invalid size from becoming a zero or negative divisor.
    m_scale
        = std::min({1.0, area.width() / std::max(1.0, needed.width()), area.height() / std::max(1.0, needed.height())});
    const QSizeF canvas = area / m_scale;
    if (m_theme == NowPlayingTheme::notch) {
        const QSizeF row = QSizeF(m_view->sizeHint());
        const QRectF rowRect(QPointF((canvas.width() - row.width()) / 2, notchBarHeight), row);
        m_proxy->setGeometry(rowRect);
        QPainterPath bar;
        const double radius = 20;
        // Starts 20 above the canvas, so the rounded top corners fall outside it and the
        // intersection below cuts them off. What remains has a straight top edge and rounded
        // corners only at the bottom.
        bar.addRoundedRect(rowRect.adjusted(0, -notchBarHeight - radius, 0, 0), radius, radius);
        m_bar->setPath(bar.intersected([&] {
            QPainterPath visible;
            visible.addRect(QRectF(QPointF(0, 0), canvas));
            return visible;
        }()));
    } else {
        m_proxy->setGeometry(QRectF(QPointF(0, 0), canvas));
    }
    // The canvas times m_scale is the preview's own size, so the scaled scene fills it exactly.
    scene()->setSceneRect(QRectF(QPointF(0, 0), canvas));
    setTransform(QTransform::fromScale(m_scale, m_scale));
}

QRectF NowPlayingStylePreview::shownRect() const
{
    QRectF shown;
    if (auto *classic = qobject_cast<NowPlayingView *>(m_view.data()))
        shown = classic->panelLayout().panel.translated(m_proxy->pos());
    else if (m_bar)
        shown = m_bar->path().boundingRect();
    // The rectangle is in scene coordinates up to here. At a scale of 0.5, a corner at (100, 20)
    // is shown at (50, 10).
    return QRectF(shown.topLeft() * m_scale, shown.size() * m_scale);
}

void NowPlayingStylePreview::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    place();
}

} // namespace orvane
