#pragma once

#include "Orvane/HUDWindows/HUDView.h"
#include "ThemeSettings/Theme.h"

namespace orvane {

class ThemeWidget;

// A theme's HUD view in a HUD window, the window's one widget for its HUD:
// it fills the area a HUD may stand in, places its HUD there itself, and
// shapes the window to what it draws.
class ThemeHUDView final : public HUDView {
    Q_OBJECT
public:
    explicit ThemeHUDView(Theme theme, QWidget *parent = nullptr);

    void setEnvironment(const HUDEnvironment &environment) override;
    void setState(const HUDState &state, const HUDEnvironment &environment) override;
    bool placesItself() const override { return true; }
    QRegion visibleShape(bool withShadow) const override;
    QRegion inputShape() const override;
    QRect drawExtent() const override;
    QSize sizeHint() const override;

    ThemeWidget *theme() const { return m_theme; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ThemeWidget *m_theme;
    QSize m_sizeHint; // the last one the window laid out
};

} // namespace orvane
