#pragma once

#include "NowPlaying/Model/NowPlayingSettingTypes.h"
#include "Orvane/HUDWindows/HUDComponents.h"
#include "Orvane/HUDWindows/HUDLayers.h"
#include "Orvane/HUDWindows/SingleHUD.h"

#include <array>
#include <optional>
#include <vector>

namespace orvane {

struct SharedHUDState;
class ClassicNowPlayingLayer;
class WindowEntryNotch;

// The content of a screen's HUD window: for that screen it picks the HUD
// theme (screens with a notch may use another), which HUDs exist, and where
// they sit, and lays each HUD out over the whole screen. It draws nothing.
// The containers it builds own their models, so a model lives exactly as
// long as its layer.
//
// The layers, back to front: the notch layer (what shows in the notch area),
// then, unless the screen's theme is the notch theme, display brightness;
// the classic now-playing view while now playing is on and its style for the
// screen is classic; then, unless the theme is the notch theme, keyboard
// backlight and volume, each while its feature is on.
class WindowEntry : public HUDNode {
    Q_OBJECT
public:
    explicit WindowEntry(SharedHUDState &shared, HUDComponents &components = HUDComponents::shared(),
                         QObject *parent = nullptr);

    void setEnvironment(const HUDEnvironment &environment) override;
    void place(QWidget *host, const QRect &frame) override;

    // The theme and the now-playing style for this screen.
    Theme resolvedTheme() const;
    NowPlayingTheme resolvedNowPlayingTheme() const;
    WindowEntryNotch *notchLayer() const { return m_notch; }
    // The classic now-playing view's layer while it exists.
    ClassicNowPlayingLayer *classicNowPlaying() const { return m_classicNowPlaying; }

    // The layer of a kind (its container and its single HUD) while it exists.
    BarHUDLayer *layer(BarHUDKind kind) const;
    BarHUDLayer *volumeLayer() const { return layer(BarHUDKind::volume); }
    // The kinds that have a layer, back to front.
    std::vector<BarHUDKind> layerKinds() const;

private:
    struct Slot {
        BarHUDKind kind;
        BarHUDLayer *layer = nullptr;
        std::optional<Theme> theme;
    };
    void rebuild();
    void rebuild(Slot &slot, bool wanted, Theme theme);
    void remove(Slot &slot);
    void rebuildClassicNowPlaying(NowPlayingTheme style);
    void keepStackingOrder();
    static bool isEnabled(BarHUDKind kind);

    SharedHUDState &m_shared;
    HUDComponents &m_components;
    std::optional<HUDEnvironment> m_environment;
    // Back to front.
    std::array<Slot, 3> m_slots{{{BarHUDKind::brightness, nullptr, std::nullopt},
                                 {BarHUDKind::keyboardBrightness, nullptr, std::nullopt},
                                 {BarHUDKind::volume, nullptr, std::nullopt}}};
    WindowEntryNotch *m_notch;
    ClassicNowPlayingLayer *m_classicNowPlaying = nullptr;
    std::vector<Subscription> m_settings;
};

} // namespace orvane
