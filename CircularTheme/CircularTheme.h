#pragma once

#include "CircularTheme/CircularGaugeStyle.h"
#include "CircularTheme/CircularLayout.h"
#include "Helpers/Animated.h"
#include "Helpers/IconView.h"
#include "Helpers/PercentageLabel.h"
#include "Helpers/ShadowCache.h"
#include "Helpers/ThemeWidget.h"
#include "Helpers/TintedPicture.h"
#include "Helpers/Transitions.h"

namespace orvane {

// The Circular HUD: a round badge on a circular material whose open ring
// shows the level (filled up to it, or with a dot riding on it) around the
// kind's glyph, with the level as a number in the ring's opening. It only
// shows: no gestures, no hide timeouts of its own. While the value is pushed
// past its end, an output device's picture bounces once.
class CircularTheme : public ThemeWidget {
    Q_OBJECT
public:
    explicit CircularTheme(QWidget *parent = nullptr, Clock &clock = Clock::main());

    QSize sizeHint() const override { return QSize(82, 82); }
    QRect contentRect() const override;
    QRect drawExtent() const override;
    QRegion drawnShape(bool withShadow) const override;

    CircularLayout currentLayout() const;
    CircularLook currentLook() const;
    const CircularSettings &settings() const { return m_settings; }
    // The number in the ring's opening.
    QString labelText() const { return percentageText(environment().hudValue); }
    // How far up the device's picture is bounced now (points).
    double bounceOffset() const;
    // The ring's opening as drawn now: it springs to a new label style's.
    double drawnGap() const { return m_gap.value(now()); }

protected:
    void environmentChanged(const HUDEnvironment &old, bool initial) override;
    bool isAnimating() const override;
    void paintEvent(QPaintEvent *) override;
    void changeEvent(QEvent *) override;

private:
    void settingsChanged();
    void changed(bool initial = false);
    bool showsPicture() const;
    void paintBadge(QPainter &p, const CircularLayout &l) const;
    void paintIcon(QPainter &p, const CircularLayout &l, const QColor &color) const;

    CircularSettings m_settings;
    PresenceAnimation m_presence;
    Animated<double> m_value{0.0};
    Animated<double> m_glyphValue{0.0};
    Animated<double> m_slash{0.0};
    Animated<double> m_pictureShown{0.0};
    Animated<double> m_gap{0.15};
    std::optional<Duration> m_bounceStart;
    bool m_bounceUp = true;
    mutable CircularGauge m_gauge;
    mutable ShadowCache m_shadows; // of radius 10 and 4
    mutable TintedPicture m_picture;
    MonospacedNumber m_normalLabel;
    MonospacedNumber m_largerLabel;
    Subscription m_settingsChanges;
};

} // namespace orvane
