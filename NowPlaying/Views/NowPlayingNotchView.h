#pragma once

#include "Helpers/Transitions.h"
#include "Loggable/Loggable.h"
#include "NowPlaying/Views/KeptFrame.h"
#include "NowPlaying/Views/NotchNowPlayingRules.h"
#include "NowPlaying/Views/NowPlayingArtworkPainters.h"
#include "NowPlaying/Views/NowPlayingContentView.h"
#include "NowPlaying/Views/NowPlayingItemsView.h"
#include "NowPlaying/Views/NowPlayingMotion.h"
#include "NowPlaying/Views/NowPlayingViewParts.h"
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
// spring of the view's clock (the last row stays drawn while it leaves,
// and its size stays reported, so the notch closes only once it has gone),
// and the artwork shrinks on a spring while it is held down. The row's size
// moves on the spring of what changed it (the play state, the pointer, the
// item, whether it shows, the fixed width); the size reported, which the
// notch grows around, is the moving one. A new title or artist fades in over
// the old one.
class NowPlayingNotchView : public NowPlayingContentView, public Loggable<NowPlayingNotchView> {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("NowPlayingNotchView"); }

    NowPlayingNotchView(DisplayID screenID, NowPlayingViewParts parts, QWidget *parent = nullptr);
    ~NowPlayingNotchView() override;

    void setEnvironment(const HUDEnvironment &environment) override;
    const HUDEnvironment &environment() const { return m_environment; }

    NowPlayingViewModel &model() const { return *m_model; }
    bool shouldShow() const;
    // Where the parts stand at rest, for the current state.
    NotchRowLayout rowLayout() const;
    // Where they stand now: at the moving size, or the leaving row's.
    NotchRowLayout shownLayout() const;
    bool artworkIsPressed() const { return m_artworkIsPressed; }
    // The artwork's scale now (0.8 held down, 1 otherwise, on a spring).
    double artworkScale() const { return m_press.value(m_clock.now()); }
    const PresenceAnimation &presence() const { return m_presence; }
    const FrameDriver &frames() const { return m_frames; }
    const KeptFrame &keptFrame() const { return m_frame; }
    const TextLines &textLines() const { return m_texts; }

    WindowVisibilityPreference::Key windowVisibility() const override { return {shouldShow(), seconds(1)}; }
    std::vector<NotchHideAction> hideActions() const override { return {m_hide}; }
    QSize contentSize() const override { return shownLayout().size.toSize(); }
    bool sizeIsMoving() const override { return m_sizeMoving; }

    // A click at a global location (origin bottom left); fromOwnWindow for
    // clicks in the app's windows. What the click loop does with each.
    void handleClick(const QPointF &global, bool fromOwnWindow);
    void clickedInsideNotch(bool fromOwnWindow);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // What the size springs move: the row's outer size and its text column's
    // width, and the inputs whose change picks the spring.
    struct SizeCauses {
        bool isPlaying = false;
        bool isHovering = false;
        std::optional<NowPlayingItem> nowPlaying;
        QString title, artist;
        bool shouldShow = false;
        std::optional<double> fixedWidth;
    };
    SizeCauses sizeCauses() const;
    std::optional<Spring> sizeSpring(const SizeCauses &now) const;
    void moveSize(const NotchRowLayout &target, const std::optional<Spring> &spring);
    NotchRowLayout layoutAt(NotchNowPlaying::Content content, const QSizeF &size, double column) const;
    void onFrame();
    void tellWindow();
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
    std::unique_ptr<NowPlayingViewModel> m_model;
    HUDEnvironment m_environment;
    NotchHideAction m_hide;
    std::pair<bool, QSize> m_asked; // what changed() last told
    bool m_artworkIsPressed = false;
    NowPlayingNotchArtworkView m_artwork;
    QPointer<NowPlayingNotchButtonsView> m_buttons;
    QPointer<QWidget> m_progress;
    KeptFrame m_frame;
    PresenceAnimation m_presence;
    NotchNowPlaying::Content m_shownContent = NotchNowPlaying::Content::nothing; // drawn while it leaves
    Animated<QPointF> m_size; // width, height
    Animated<double> m_column{0.0};
    bool m_sizeMoving = false; // the size reported follows the springs
    SizeCauses m_causes;
    TextLines m_texts;
    Animated<double> m_press{1.0};
    FrameDriver m_frames;
    std::vector<Subscription> m_subscriptions;
    std::vector<Subscription> m_clicks;
    DisplayID m_screenID = 0;
};

} // namespace orvane
