#pragma once

#include "Helpers/Animated.h"
#include "Helpers/PercentageLabel.h"
#include "Helpers/ThemeWidget.h"
#include "Helpers/TintedPicture.h"
#include "Helpers/Transitions.h"
#include "NotchTheme/NotchLayout.h"

namespace orvane {

class BarInteraction;

// The Notch HUD: one slim row, the kind's glyph (or the output device's
// picture), a 5-point bar and optionally the value as a number, with no
// background of its own: it hangs in the notch, whose width it takes (the
// notch container's width, or the published size of the now-playing view
// in the notch, or the notch's own). It comes and goes scaling, blurring
// and fading, stays up while the pointer rests on the bar and lets the user
// drag or scroll the value, always as a HUD at the bottom edge would.
class NotchTheme : public ThemeWidget {
    Q_OBJECT
public:
    explicit NotchTheme(QWidget *parent = nullptr, Clock &clock = Clock::main());
    ~NotchTheme() override;

    QSize sizeHint() const override { return QSize(200, 35); }
    QRect contentRect() const override;
    QRect drawExtent() const override;
    QRegion drawnShape(bool withShadow) const override;
    QRegion hitShape() const override;

    NotchLayout currentLayout() const;
    NotchFill currentFill() const;
    const NotchSettings &settings() const { return m_settings; }
    bool isDragging() const { return m_isDragging; }
    QWidget *hitArea() const;
    QString labelText() const { return percentageText(environment().hudValue); }

protected:
    void environmentChanged(const HUDEnvironment &old, bool initial) override;
    bool isAnimating() const override;
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void changeEvent(QEvent *) override;

private:
    void settingsChanged();
    void changed(bool initial = false);
    bool showsPicture() const;
    QColor primary() const;
    void paintRow(QPainter &p, const NotchLayout &l) const;

    NotchSettings m_settings;
    HUDEnvironment m_inside; // the environment as seen inside the row: at the bottom edge
    bool m_isDragging = false;
    PresenceAnimation m_presence;
    Animated<double> m_fraction{0.0};
    Animated<QColor> m_fillColor;
    Animated<double> m_glyphValue{0.0};
    Animated<double> m_slash{0.0};
    Animated<double> m_pictureShown{0.0};
    MonospacedNumber m_label;
    mutable TintedPicture m_picture;
    BarInteraction *m_interaction = nullptr;
    Subscription m_settingsChanges;
};

} // namespace orvane
