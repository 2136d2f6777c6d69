#pragma once

#include "NowPlaying/Model/NowPlayingSettingTypes.h"
#include "Orvane/HUDWindows/HUDComponents.h"
#include "Orvane/HUDWindows/NotchWindowEntry.h"
#include "OrvaneCore/MatchedGeometry.h"
#include "ThemeSettings/Theme.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvane {

struct SharedHUDState;
class NowPlayingLayer;
class SingleHUDPresenter;

// One bar HUD in the notch: its container, made for the notch, and its
// single HUD, always visible (the one-compact-HUD rule does not reach the
// notch), drawn by the notch theme. It hangs below the notch as one row.
// When only the container's HUD state changed (a key press), it hands on
// that state alone, as a plain bar HUD does.
class NotchBarHUDLayer final : public HUDNode {
    Q_OBJECT
public:
    // Applied to the container's HUD state before the content sees it;
    // window: the entries the layer was last handed with the container's
    // over them.
    using Transform = std::function<void(HUDState &state, const HUDEnvironment &window)>;

    // geometry: where the notch's now-playing view publishes its size.
    NotchBarHUDLayer(SharedHUDState &shared, BarHUDKind kind, std::unique_ptr<BarHUDContainer> container,
                     HUDView *themeView, std::shared_ptr<const GeometryNamespace> geometry, Transform transform,
                     QObject *parent = nullptr);
    ~NotchBarHUDLayer() override;

    void setEnvironment(const HUDEnvironment &environment) override;
    // frame: the row's place in the panel.
    void place(QWidget *host, const QRect &frame) override;
    void refresh() { push(); }

    BarHUDKind kind() const { return m_kind; }
    SingleHUDPresenter *presenter() const { return m_presenter.get(); }
    // The row while the HUD is to be shown; empty otherwise.
    QSizeF contentSize() const;

signals:
    void changed();

private:
    // whole: the environment, not only the HUD state.
    void push(bool whole = true);

    const BarHUDKind m_kind;
    std::unique_ptr<BarHUDContainer> m_container;
    std::unique_ptr<SingleHUDPresenter> m_presenter;
    const std::shared_ptr<const GeometryNamespace> m_geometry;
    Transform m_transform;
    bool m_hasParent = false;
    bool m_pushWhole = false;
    bool m_shown = false;
    EnvironmentPush m_push;
};

// The back-most layer of every screen's HUD content: what shows in the notch
// area at the top centre. The now-playing view while now playing is on and
// its style for the screen is the notch, and the volume, display-brightness
// and keyboard-backlight HUDs while their features are on and the screen's
// theme is the notch theme, inside the notch window root. Changing the theme
// or the style adds and removes these with their models.
class WindowEntryNotch final : public HUDNode {
    Q_OBJECT
public:
    explicit WindowEntryNotch(SharedHUDState &shared, HUDComponents &components = HUDComponents::shared(),
                              QObject *parent = nullptr, Clock &clock = Clock::main());
    ~WindowEntryNotch() override;

    // The theme and the now-playing style resolved for the screen.
    void setResolved(Theme theme, NowPlayingTheme nowPlayingTheme);
    void setEnvironment(const HUDEnvironment &environment) override;
    void place(QWidget *host, const QRect &frame) override;

    // None without a screen, or with nothing in the notch.
    NotchWindowEntry *root() const { return m_root; }
    NowPlayingLayer *nowPlaying() const;
    // The notch HUDs, volume first.
    std::vector<NotchBarHUDLayer *> huds() const;
    NotchBarHUDLayer *hud(BarHUDKind kind) const;
    const std::shared_ptr<GeometryNamespace> &geometryNamespace() const { return m_namespace; }

private:
    class Content;
    void rebuild();
    bool showsNowPlaying() const;

    SharedHUDState &m_shared;
    HUDComponents &m_components;
    Clock &m_clock;
    std::optional<HUDEnvironment> m_environment;
    Theme m_theme = Theme::ios;
    NowPlayingTheme m_nowPlayingTheme = NowPlayingTheme::notch;
    std::shared_ptr<GeometryNamespace> m_namespace = std::make_shared<GeometryNamespace>();
    NotchWindowEntry *m_root = nullptr;
    Content *m_content = nullptr;
    std::vector<Subscription> m_settings;
};

} // namespace orvane
