#pragma once

#include "Helpers/Transitions.h"
#include "Loggable/Loggable.h"
#include "NowPlaying/KeptFrame.h"
#include "NowPlaying/NotchNowPlayingRules.h"
#include "NowPlaying/NowPlayingArtworkPainters.h"
#include "NowPlaying/NowPlayingContentView.h"
#include "NowPlaying/NowPlayingMotion.h"
#include "NowPlaying/NowPlayingViewParts.h"
#include "OrvaneCore/HUDEnvironment.h"
#include "OrvaneCore/WindowPreferences.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace orvane {

class NowPlayingNotchButtonsView;

// Where the parts of the notch row stand, in the view's coordinates.
struct NotchRowLayout {
    NotchNowPlaying::Content content = NotchNowPlaying::Content::nothing;
    QSizeF size; // the view's whole size; empty with nothing to show
    QRectF artwork;
    QRectF textColumn; // texts, progress and buttons
    QRectF text;
    QRectF buttons;
    QRectF progress;
    QRectF placeholderText;
};

// The now-playing HUD of the notch: while something plays, a row below the
// notch with the artwork, the title and artist, a progress bar and the
// media buttons; in edit mode without an item a "No Audio Playing"
// placeholder. It owns its model (made with the view, for the notch) and
// talks to the notch panel only through its environment (notch size and
// width, whether the pointer is inside the notch, edit mode, lock, Focus
// filter, stopNotchHover) and what it hands up: windowVisibility() (open
// while shouldShow holds), hideActions() (what the panel's close button
// runs) and contentSize() (the row's size). A click on the artwork hides the HUD and brings the
// playing app forward; with "nowPlayingShowOnClickInNotch" a click on the
// notch of the active notched screen hides a shown HUD or reveals it.
// The row and the placeholder come and go faded, blurred and scaled on a
// spring of the view's clock (the last row stays drawn while it leaves),
// and the artwork shrinks on a spring while it is held down.
class NowPlayingNotchView : public NowPlayingContentView, public Loggable<NowPlayingNotchView> {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("NowPlayingNotchView"); }

    explicit NowPlayingNotchView(DisplayID screenID, NowPlayingViewParts parts = {}, QWidget *parent = nullptr);
    ~NowPlayingNotchView() override;

    void setEnvironment(const HUDEnvironment &environment) override;
    const HUDEnvironment &environment() const { return m_environment; }

    NowPlayingModel &model() const { return *m_model; }
    bool shouldShow() const;
    NotchRowLayout rowLayout() const;
    bool artworkIsPressed() const { return m_artworkIsPressed; }
    // The artwork's scale now (0.8 held down, 1 otherwise, on a spring).
    double artworkScale() const { return m_press.value(m_clock.now()); }
    const PresenceAnimation &presence() const { return m_presence; }
    const FrameDriver &frames() const { return m_frames; }
    const KeptFrame &keptFrame() const { return m_frame; }

    WindowVisibilityPreference::Key windowVisibility() const override { return {shouldShow(), seconds(1)}; }
    std::vector<NotchHideAction> hideActions() const override { return {m_hide}; }
    QSize contentSize() const override { return rowLayout().size.toSize(); }

    // A click at a global location (origin bottom left); fromOwnWindow for
    // clicks in the app's windows. What the click loop does with each.
    void handleClick(const QPointF &global, bool fromOwnWindow);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void paintRow(QPainter &painter, const NotchRowLayout &layout);
    void placeChildren(const NotchRowLayout &layout);
    bool isMoving() const;
    void pressArtwork(bool pressed);
    void followClicks(bool showOnClick);
    QString title() const;
    QString artist() const;

    NowPlayingViewParts m_parts;
    Clock &m_clock;
    std::unique_ptr<NowPlayingModel> m_model;
    HUDEnvironment m_environment;
    NotchHideAction m_hide;
    std::pair<bool, QSize> m_asked; // what changed() last told
    bool m_artworkIsPressed = false;
    NowPlayingNotchArtworkView m_artwork;
    QPointer<NowPlayingNotchButtonsView> m_buttons;
    QPointer<QWidget> m_progress;
    KeptFrame m_frame;
    PresenceAnimation m_presence;
    NotchRowLayout m_shown; // the last row or placeholder, drawn while it leaves
    Animated<double> m_press{1.0};
    FrameDriver m_frames;
    std::vector<Subscription> m_subscriptions;
    std::vector<Subscription> m_clicks;
};

} // namespace orvane
