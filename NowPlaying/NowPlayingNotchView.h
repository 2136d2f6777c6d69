#pragma once

#include "Loggable/Loggable.h"
#include "NowPlaying/KeptFrame.h"
#include "NowPlaying/NotchNowPlayingRules.h"
#include "NowPlaying/NowPlayingArtworkPainters.h"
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
// placeholder. It owns its model (made on first use, for the notch) and
// talks to the notch container only through its environment (notch size
// and width, edit mode, lock, Focus filter, stopNotchHover), whether the
// pointer is inside the notch, and what it hands up: windowVisibility()
// (open while shouldShow holds) and hideAction() (what the container's
// close button runs). A click on the artwork hides the HUD and brings the
// playing app forward; with "nowPlayingShowOnClickInNotch" a click on the
// notch of the active notched screen hides a shown HUD or reveals it.
class NowPlayingNotchView : public QWidget, public Loggable<NowPlayingNotchView> {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("NowPlayingNotchView"); }

    explicit NowPlayingNotchView(DisplayID screenID, NowPlayingViewParts parts = {}, QWidget *parent = nullptr);
    ~NowPlayingNotchView() override;

    void setEnvironment(const HUDEnvironment &environment);
    const HUDEnvironment &environment() const { return m_environment; }
    // The notch container's pointer state.
    void setMouseInsideNotch(bool inside);

    NowPlayingModel &model();
    bool shouldShow() const;
    NotchRowLayout rowLayout() const;
    bool artworkIsPressed() const { return m_artworkIsPressed; }
    const KeptFrame &keptFrame() const { return m_frame; }

    WindowVisibilityPreference::Key windowVisibility() const { return {shouldShow(), seconds(1)}; }
    std::function<void()> hideAction();

    // A click at a global location (origin bottom left); fromOwnWindow for
    // clicks in the app's windows. What the click loop does with each.
    void handleClick(const QPointF &global, bool fromOwnWindow);

    QSize sizeHint() const override;

signals:
    // windowVisibility() may have changed.
    void preferencesChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void paintRow(QPainter &painter, const NotchRowLayout &layout);
    void followClicks(bool showOnClick);
    QString title() const;
    QString artist() const;

    DisplayID m_screenID;
    NowPlayingViewParts m_parts;
    std::unique_ptr<NowPlayingModel> m_model;
    HUDEnvironment m_environment;
    bool m_mouseInsideNotch = false;
    bool m_artworkIsPressed = false;
    bool m_lastShouldShow = false;
    NowPlayingNotchArtworkView m_artwork;
    QPointer<NowPlayingNotchButtonsView> m_buttons;
    QPointer<QWidget> m_progress;
    KeptFrame m_frame;
    std::vector<Subscription> m_subscriptions;
    std::vector<Subscription> m_clicks;
};

} // namespace orvane
