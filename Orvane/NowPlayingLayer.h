#pragma once

#include "Orvane/HUDView.h"
#include "OrvaneCore/WindowPreferences.h"
#include "ZaverAzo/NotchEnvironment.h"

#include <QPointer>

namespace orvane {

class NowPlayingContentView;

// A now-playing view as its HUD window holds it: shaped to the view while
// it shows, and nothing otherwise.
class NowPlayingHUDView final : public HUDView {
    Q_OBJECT
public:
    explicit NowPlayingHUDView(NowPlayingContentView *content, QWidget *parent = nullptr);

    void setEnvironment(const HUDEnvironment &environment) override;
    QRegion visibleShape(bool withShadow) const override;
    NowPlayingContentView *content() const { return m_content; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    NowPlayingContentView *m_content;
};

// One now-playing view of a screen, in the notch or as a classic panel: the
// view owns its model, and this layer owns the view. It hands the view its
// environment and passes the view's requests on: the window's visibility
// and, in the notch, its hide actions.
class NowPlayingLayer : public HUDNode {
    Q_OBJECT
public:
    explicit NowPlayingLayer(NowPlayingContentView *content, QObject *parent = nullptr);
    ~NowPlayingLayer() override;

    void setEnvironment(const HUDEnvironment &environment) override;
    // Places the view at frame in host.
    void place(QWidget *host, const QRect &frame) override;

    NowPlayingContentView *content() const;
    NowPlayingHUDView *view() const { return m_view; }
    QSizeF contentSize() const;
    bool shows() const;

signals:
    // What the view shows or asks for changed.
    void changed();

private:
    void report();

    QPointer<NowPlayingHUDView> m_view;
    PreferenceReporter<WindowVisibilityPreference> m_windowVisibility{this};
    PreferenceReporter<NotchHideBindingPreference> m_hideActions{this};
};

// The classic now-playing view in a screen's plain layers: at the
// now-playing position, inside the screen's margins.
class ClassicNowPlayingLayer final : public HUDNode, public PreferenceHost<SafeAreaIgnoreAxisPreference> {
    Q_OBJECT
public:
    explicit ClassicNowPlayingLayer(NowPlayingContentView *content, QObject *parent = nullptr);

    void setEnvironment(const HUDEnvironment &environment) override;
    void place(QWidget *host, const QRect &frame) override;
    PreferenceCollector<SafeAreaIgnoreAxisPreference> &preferences() override { return m_insets.contentPreferences(); }
    NowPlayingLayer *layer() const { return m_layer; }
    // Where the view stands in the window's layout frame.
    QRect viewRect() const;

private:
    void layout();

    NowPlayingLayer *m_layer;
    SafeAreaInsetManager m_insets;
    HUDEnvironment m_environment;
    std::vector<Subscription> m_settings;
};

} // namespace orvane
