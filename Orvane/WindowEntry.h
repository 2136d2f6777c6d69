#pragma once

#include "Orvane/HUDComponents.h"
#include "Orvane/HUDLayers.h"
#include "Orvane/SingleHUDView.h"

#include <optional>
#include <vector>

namespace orvane {

class AppDelegate;

// The content of a screen's HUD window: for that screen it picks the HUD
// theme (screens with a notch may use another), which HUDs exist, and where
// they sit, and lays each HUD out over the whole screen. It draws nothing.
// The containers it builds own their models, so a model lives exactly as
// long as its layer.
//
// The layers so far: the volume HUD, for every theme (the notch theme's
// view draws as the iOS-like one in these plain layers).
class WindowEntry : public HUDNode {
    Q_OBJECT
public:
    explicit WindowEntry(AppDelegate &appDelegate, HUDComponents &components = HUDComponents::shared(),
                         QObject *parent = nullptr);

    void setEnvironment(const HUDEnvironment &environment) override;
    void place(QWidget *host, const QRect &frame) override;

    // The theme for this screen.
    Theme resolvedTheme() const;

    // The volume layer while it exists, and the single HUD inside it.
    BarHUDLayer *volumeLayer() const { return m_volume; }
    SingleHUDView *volumeHUD() const;

private:
    void rebuild();
    void removeVolumeLayer();

    AppDelegate &m_appDelegate;
    HUDComponents &m_components;
    std::optional<HUDEnvironment> m_environment;

    BarHUDLayer *m_volume = nullptr;
    std::optional<Theme> m_volumeTheme;
    std::vector<Subscription> m_settings;
};

} // namespace orvane
