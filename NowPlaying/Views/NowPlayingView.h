#pragma once

#include "Loggable/Loggable.h"
#include "NowPlaying/Views/ClassicNowPlayingRules.h"
#include "NowPlaying/Views/KeptFrame.h"
#include "NowPlaying/Views/NowPlayingContentView.h"
#include "NowPlaying/Views/NowPlayingItemsView.h"
#include "NowPlaying/Views/NowPlayingMotion.h"
#include "NowPlaying/Views/NowPlayingViewParts.h"
#include "OrvaneCore/HUDEnvironment.h"
#include "OrvaneCore/WindowPreferences.h"

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>
#include <tuple>

namespace orvane {

class NowPlayingNotchButtonsView;

// Where the parts of the classic panel stand, in the view's coordinates.
struct ClassicPanelLayout {
    QRectF panel; // the rounded background; empty while hidden
    double cornerRadius = 0;
    QRectF cell;
    QRectF text;
    QRectF progress; // empty without controls
    QRectF buttons; // empty without controls
    QRectF closeButton; // empty while it is not shown

    bool operator==(const ClassicPanelLayout &) const = default;
};

// The classic now-playing HUD of one display: a floating rounded panel at
// the configured position with the artwork, title and artist, which a click
// switches between compact (side by side) and expanded (a taller card with
// large artwork and, when enabled, progress and buttons). It shows while its
// model wants it, while the pointer rests on it (or on the notch, with
// show-on-hover), and while the settings window edits now playing; the Focus
// filter and the lock screen can keep it away. It owns its model (made on
// first use) and tells its window, through windowVisibility() and
// ignoreAxis(), whether to show and which safe-area axis to ignore; its
// window places it at the configured position (contentSize() is the panel
// with its margins) below the safe area. The panel's picture is kept between paints, so a tick of the progress bar
// repaints the bar over a copy. The panel comes and goes growing with blur,
// the close button growing, on springs of the view's clock; the last panel
// stays drawn while it leaves. Expanding, collapsing, a new position and a
// change of what it shows move the panel from where it stands to its new
// place and size on springs of the same clock (layoutSpring()); what it
// asks of its window (size, shape) follows the panel as drawn, frame by
// frame, while clicks and hover go by where it is headed (panelLayout()).
class NowPlayingView : public NowPlayingContentView, public Loggable<NowPlayingView> {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("NowPlayingView"); }

    NowPlayingView(DisplayID screenID, NowPlayingViewParts parts, QWidget *parent = nullptr);
    ~NowPlayingView() override;

    // From the window: lock state, edit mode, Focus filter, safe area.
    void setEnvironment(const HUDEnvironment &environment) override;
    const HUDEnvironment &environment() const { return m_environment; }

    NowPlayingViewModel &model() const { return *m_model; }
    bool shouldShow() const;
    bool hovering() const { return m_hovering; }
    bool allowHover() const { return m_guard.allowHover(); }
    // Where the panel stands at rest for the present state.
    ClassicPanelLayout panelLayout() const;
    // Where it is drawn now: on its way to panelLayout() while it moves, the
    // last one while it leaves, empty once it is gone.
    ClassicPanelLayout drawnLayout() const;
    bool isMovingLayout() const { return m_move.isAnimating(m_clock.now()); }
    NowPlayingItemsView &items() { return m_items; }
    const KeptFrame &keptFrame() const { return m_frame; }
    const PresenceAnimation &presence() const { return m_presence; }
    const PresenceAnimation &closePresence() const { return m_close; }
    const FrameDriver &frames() const { return m_frames; }

    WindowVisibilityPreference::Key windowVisibility() const override { return {shouldShow(), seconds(1)}; }
    QSize contentSize() const override;
    SafeAreaIgnoreAxisPreference::Key ignoreAxis() const;
    // Where the view takes the pointer: the panel while it shows.
    QRegion hitShape() const;
    QRegion drawnShape(bool withShadow) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setHovering(bool hovering);
    void refresh();
    void tellWindow();
    ClassicNowPlaying::PanelState panelState() const;
    // The panel's layout with its margins' box placed by boxAt (given the
    // box's size); localLayout() has the box at the origin.
    ClassicPanelLayout layoutAt(const std::function<QPointF(const QSizeF &)> &boxAt) const;
    ClassicPanelLayout localLayout() const;
    QPointF restBoxAt(const QSizeF &box, const Alignment &position) const;
    ClassicPanelLayout movingLayout(Duration now) const;
    // The point of the view where position pins the panel's box.
    QPointF pinnedPoint(const Alignment &position) const;
    // Whether a move began.
    bool moveLayout(const ClassicPanelLayout &local, const ClassicNowPlaying::PanelState &state);
    void placeChildren(const ClassicPanelLayout &layout);
    void paintPanel(QPainter &painter, const ClassicPanelLayout &layout);
    void paintCloseButton(QPainter &painter, const QRectF &button);
    void animateChanges(const ClassicPanelLayout &layout);
    bool isMoving() const;
    void followNotchHover(bool follow);
    bool editing() const;
    bool expanded() const;

    NowPlayingViewParts m_parts;
    Clock &m_clock;
    std::unique_ptr<NowPlayingViewModel> m_model;
    HUDEnvironment m_environment;
    bool m_hovering = false;
    HoverGuard m_guard;
    bool m_lastShouldShow = false;
    NowPlayingItemsView m_items;
    QPointer<NowPlayingNotchButtonsView> m_buttons;
    QPointer<QWidget> m_progress;
    KeptFrame m_frame;
    PresenceAnimation m_presence;
    ClassicPanelLayout m_shown; // the last panel, drawn while it leaves
    PresenceAnimation m_close;
    QRectF m_shownClose;
    FrameDriver m_frames;
    // The layout move: from m_moveFrom to m_rest, its box's pinned point
    // m_moveFromPin away from where the view pins it at the start.
    Animated<double> m_move{1.0};
    ClassicPanelLayout m_moveFrom;
    QPointF m_moveFromPin;
    ClassicPanelLayout m_rest;
    ClassicNowPlaying::PanelState m_state;
    std::tuple<bool, QSize, QRegion> m_asked; // what changed() last told
    std::vector<Subscription> m_subscriptions;
    Subscription m_notchHover;
    bool m_wasActive = false;
};

} // namespace orvane
