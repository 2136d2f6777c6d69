#pragma once

#include "Platform/ScreenBrightness/ScreenBrightness.h"

#include <memory>

namespace orvane {

// One display's brightness from whichever backend can change it: the panel
// first, then DDC/CI. Changes of both come through one stream.
class DesktopScreenBrightness final : public ScreenBrightness {
public:
    DesktopScreenBrightness(std::unique_ptr<ScreenBrightness> panel, std::unique_ptr<ScreenBrightness> monitors);

    bool canChange(DisplayID display) const override;
    std::optional<float> brightness(DisplayID display) const override;
    bool setBrightness(DisplayID display, float level) override;
    bool changeBrightness(DisplayID display, float delta) override;
    Stream<BrightnessChange> changes() const override;
    QList<BrightnessObstacle> obstacles() const override;
    Stream<std::monostate> reachChanges() const override;

private:
    ScreenBrightness *backendFor(DisplayID display) const;

    std::unique_ptr<ScreenBrightness> m_panel;
    std::unique_ptr<ScreenBrightness> m_monitors;
};

} // namespace orvane
