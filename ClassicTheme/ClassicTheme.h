#pragma once

#include "ClassicTheme/ClassicLayout.h"
#include "ClassicTheme/ProgressBar.h"
#include "Helpers/Animated.h"
#include "Helpers/ShadowCache.h"
#include "Helpers/ThemeWidget.h"
#include "Helpers/TintedPicture.h"
#include "Helpers/Transitions.h"

namespace orvane {

class BarInteraction;

// The Classic HUD: one rounded panel on a thin material holding the kind's
// glyph (or the output device's picture) next to a slim bar. The icon sits
// above, below, left or right of the bar and the bar fills from either end
// or the middle, per HUD kind as the settings say. At the left and right
// middle of the screen the panel is turned a quarter turn with its glyph
// kept upright. It stretches while the value is pushed past its end, stays
// up while the pointer rests on it and lets the user drag or scroll the
// value. Light or dark follows the palette's window colour.
class ClassicTheme : public ThemeWidget {
    Q_OBJECT
public:
    explicit ClassicTheme(QWidget *parent = nullptr, Clock &clock = Clock::main());
    ~ClassicTheme() override;

    QSize sizeHint() const override;
    QRect contentRect() const override;
    QRect drawExtent() const override;
    QRegion drawnShape(bool withShadow) const override;
    QRegion hitShape() const override;

    // The layout and colours of this moment (targets, not animations' in-betweens).
    ClassicLayout currentLayout() const;
    ClassicColors currentColors() const;
    // The layout as drawn this moment: on its way from the last one while
    // the icon's place, the position or the panel's size changes.
    ClassicLayout drawnLayout() const;
    // Panel coordinates → view coordinates this moment (stretch, turn, transition).
    QTransform currentPanelTransform() const { return panelTransform(drawnLayout(), now()); }
    const ClassicSettings &settings() const { return m_settings; }
    // The bar as laid out: its size is zero until the view has one.
    const ProgressBar &progressBar() const { return m_bar; }
    QWidget *hitArea() const;

protected:
    void environmentChanged(const HUDEnvironment &old, bool initial) override;
    bool isAnimating() const override;
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void changeEvent(QEvent *) override;

private:
    void settingsChanged();
    // animate: a new place of the panel's parts moves there on the spring
    // (not when the view itself was resized).
    void layoutChanged(bool initial = false, bool animate = true);
    bool showsPicture() const;

    QTransform overshootTransform(Duration t) const;
    QTransform panelTransform(const ClassicLayout &l, Duration t) const;
    void paintPanel(QPainter &p, const ClassicLayout &l) const;
    void paintIcon(QPainter &p, const ClassicLayout &l, const QColor &color) const;
    void paintGlyph(QPainter &p, const ClassicLayout &l, const QColor &color) const;

    ClassicSettings m_settings;
    mutable ProgressBar m_bar;
    bool m_laidOut = false; // the view has had its size
    PresenceAnimation m_presence;
    Animated<double> m_barValue{0.0};
    Animated<QColor> m_foreground;
    Animated<double> m_glyphValue{0.0};
    Animated<double> m_slash{0.0};
    Animated<QPointF> m_overshootScale{QPointF(1, 1)};
    QPointF m_overshootAnchor;
    Animated<double> m_iconShown{1.0};
    Animated<double> m_pictureShown{0.0};
    ClassicLayout m_laidOutFrom; // where a relayout started
    std::optional<ClassicLayout> m_laidOutTo;
    Animated<double> m_relayout{1.0}; // 0 at the old layout, 1 at the new

    mutable ShadowCache m_panelShadow;
    mutable ShadowCache m_barShadow;
    mutable ShadowCache m_iconShadow;
    mutable TintedPicture m_picture;
    BarInteraction *m_interaction = nullptr;
    Subscription m_settingsChanges;
};

} // namespace orvane
