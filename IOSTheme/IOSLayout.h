#pragma once

#include "Helpers/PercentageLabel.h"
#include "IOSTheme/IOSThemeSettings.h"
#include "OrvaneCore/Alignment.h"

#include <QColor>
#include <QRectF>
#include <QTransform>

#include <optional>

namespace orvane {

// What the iOS-like HUD keeps of its own between frames.
struct IOSViewState {
    int keyPresses = 0; // value changes since the HUD last hid
    bool hoverState = false; // the pointer rests on the pill
    bool isDragging = false;
    bool operator==(const IOSViewState &) const = default;
};

// How a value fills the pill: below 0 the fill wraps by one whole unit and is
// red, above 1 likewise and blue; NaN fills nothing.
struct IOSFill {
    double fraction = 0;
    QColor color;
    double brightness = 0;
    bool operator==(const IOSFill &) const = default;
};
IOSFill iosFill(float value);

// Full size or the thin strip.
bool isExpanded(const IOSSettings &settings, const IOSViewState &state, bool overshoot, bool disabled);

struct IOSLayoutInput {
    QSizeF area; // where the HUD may stand, origin top-left
    float value = 0;
    Alignment alignment = Alignment::bottom();
    bool overshoot = false;
    bool disabled = false;
    bool hasAltImage = false;
    IOSSettings settings;
    IOSViewState state;
    QSizeF labelSize; // the percentage label's text box
    bool operator==(const IOSLayoutInput &) const = default;
};

// Everything the iOS-like HUD draws, in the pill's own coordinates: origin at
// its centre, x along its length (the fill grows towards +x unless mirrored),
// before the quarter turn at the side positions.
struct IOSLayout {
    bool mirrored = false; // at the left middle: everything starts from the right
    bool expanded = true;
    double angle = 0; // degrees, clockwise on screen
    double thickness = 40; // T
    double length = 200; // W

    QRectF frame; // the unturned W × T frame in the view
    QTransform pillToView; // pill coordinates → view coordinates

    QRectF pillRect; // the full pill
    QRectF visibleRect; // full, or the strip along the bottom (top when mirrored)
    double cornerRadius = 13;
    IOSFill fill;
    QColor fillColor; // with its brightness
    QRectF fillRect;
    double trackOpacity = 0.6;

    bool outputDeviceGlyph = false; // the output device's picture instead of the icon view
    QRectF glyphRect; // 30 × 30
    double glyphTurn = 0; // keeps the picture and label upright
    bool showsLabel = false;
    QRectF labelRect;

    QSizeF overshootScale{1, 1};
    QPointF overshootAnchor;

    std::optional<Edge> movementEdge; // where the transition moves the pill
    std::optional<Edge> insetEdge; // whose safe-area inset it travels

    QRectF hitRect; // the full pill's footprint in the view
};

IOSLayout iosLayout(const IOSLayoutInput &input);

} // namespace orvane
