#pragma once

#include "Helpers/Animated.h"
#include "Helpers/ThemeWidget.h"
#include "OrvaneCore/HUDEnvironment.h"

#include <QColor>
#include <QPainter>
#include <QRectF>

#include <functional>

namespace orvane {

// The glyph of a bar HUD, picked by hudKind: the speaker (volume), the sun
// (display brightness) or the keyboard backlight, always 30 × 30 points. It
// sets no colour of its own: the theme around it passes one. With autoRotate
// the glyph turns a quarter turn at the side positions, on a spring.
class IconView {
public:
    static constexpr QSizeF size{30, 30};

    explicit IconView(bool autoRotate = true) : m_autoRotate(autoRotate) {}

    // The turn in degrees for a position: -90 at the left middle, +90 at the
    // right middle, else 0; always 0 without autoRotate.
    static double rotation(bool autoRotate, Alignment alignment);
    // Where a kind's glyph sits inside the 30 × 30 box (its frame within the
    // padding).
    static QRectF glyphFrame(BarHUDKind kind);

    // Follows the environment (the position turns the glyph on its spring).
    void follow(const HUDEnvironment &env, Duration now);
    bool isAnimating(Duration now) const { return m_angle.isAnimating(now); }
    double angle(Duration now) const { return m_angle.value(now); }

    // Paints the glyph for kind in box. value is what the glyph shows (its
    // caller animates it); slash is the mute slash, 0…1.
    void paint(QPainter &painter, const QRectF &box, BarHUDKind kind, float value, double slash, const QColor &color,
               Duration now) const;

private:
    bool m_autoRotate;
    bool m_following = false;
    Animated<double> m_angle{0.0};
};

// Paints one glyph of a kind into its frame, unturned.
void paintBarGlyph(QPainter &painter, const QRectF &frame, BarHUDKind kind, float value, double slash, const QColor &color);

// Paints what draw paints as a glyph coming or going (shown 0 gone … 1
// there): faded and scaled from 0.2 (times scale) about centre. Nothing at 0.
void paintAppearing(QPainter &painter, QPointF centre, double shown, double scale,
                    const std::function<void(QPainter &)> &draw);

// Registers our painted glyphs as drawings of the symbol catalogue
// ("speaker.3", "sun.max", "light.max", …); done at start-up wherever this
// module is linked in. Safe to call more than once.
void registerGlyphSymbols();

// The icon view as a view of its own (30 × 30), drawn in the palette's text
// colour; for themes that place the glyph by itself.
class IconViewWidget : public ThemeWidget {
    Q_OBJECT
public:
    explicit IconViewWidget(bool autoRotate, QWidget *parent = nullptr, Clock &clock = Clock::main());
    QSize sizeHint() const override { return IconView::size.toSize(); }
    const IconView &iconView() const { return m_icon; }

protected:
    void environmentChanged(const HUDEnvironment &old, bool initial) override;
    bool isAnimating() const override;
    void paintEvent(QPaintEvent *) override;

private:
    IconView m_icon;
    Animated<double> m_slash{0.0};
};

} // namespace orvane
