#pragma once

#include "Async/Clock.h"
#include "NowPlaying/Model/NowPlayingSettingTypes.h"
#include "NowPlaying/Views/NowPlayingContentView.h"

#include <QGraphicsView>
#include <QPointer>

class QGraphicsPathItem;
class QGraphicsProxyWidget;

namespace orvane {

// The live preview of a now-playing style in the style editor: the style's
// real view in edit mode, showing a made-up track that plays on and starts
// over at its end. The view reads the same settings as the HUD, so a change
// in the editor below shows here at once. Its model is a preview model: it
// takes no keys and follows no player. The notch style hangs from a black
// bar at the top, as on a screen; the classic panel stands where its
// position puts it. What is larger than the preview (the biggest scalings)
// is shown whole, scaled down. It takes no input.
class NowPlayingStylePreview : public QGraphicsView {
    Q_OBJECT
public:
    static constexpr int notchBarHeight = 12;

    explicit NowPlayingStylePreview(NowPlayingTheme theme, QWidget *parent = nullptr);
    ~NowPlayingStylePreview() override;

    NowPlayingTheme theme() const { return m_theme; }
    NowPlayingContentView *view() const { return m_view; }
    // The view's scale in the preview: 1, or less where it would not fit.
    double viewScale() const { return m_scale; }
    // Where the view's drawing stands in the preview's coordinates: the
    // classic panel or the notch bar with its row.
    QRectF shownRect() const;

    QSize sizeHint() const override { return {360, 140}; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void play();
    void place();
    // What the view needs at its real size: the panel with its margins, or
    // the row below the notch bar.
    QSizeF neededSize() const;

    NowPlayingTheme m_theme;
    Clock &m_clock;
    QPointer<NowPlayingContentView> m_view;
    QGraphicsProxyWidget *m_proxy = nullptr;
    QGraphicsPathItem *m_bar = nullptr;
    double m_scale = 1;
    ScopedTask m_restart;
};

} // namespace orvane
