#pragma once

#include "Async/Stream.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

namespace orvane {

// A display's identifier: 32 bits, stable across launches.
using DisplayID = quint32;

// What changed about a display, as bits.
namespace DisplayChange {
enum : quint32 {
    beginConfiguration = 1,
    moved = 2,
    setMain = 4,
    setMode = 8,
    add = 16,
    remove = 32,
    enabled = 256,
    disabled = 512,
    mirror = 1024,
    unmirror = 2048,
    desktopShapeChanged = 4096,
};
} // namespace DisplayChange

struct DisplayReconfiguration {
    DisplayID display = 0;
    quint32 flags = 0;
    bool operator==(const DisplayReconfiguration &) const = default;
};

// One screen. Geometry is global, in points, with the origin at the bottom
// left of the primary screen and y growing upwards.
struct ScreenInfo {
    std::optional<DisplayID> displayID;
    QRectF frame;
    QRectF visibleFrame; // without panels and docks
    bool builtIn = false;
    QString name;
    // The strip left of a camera notch; no Linux screen reports one.
    std::optional<QRectF> auxiliaryTopLeftArea;
    bool operator==(const ScreenInfo &) const = default;
};

// The screens, the pointer and display changes.
class ScreenProvider {
public:
    virtual ~ScreenProvider() = default;

    // Every screen, the primary first.
    virtual QList<ScreenInfo> screens() const = 0;
    // The screen of the window the user works in; none without screens.
    virtual std::optional<ScreenInfo> mainScreen() const = 0;
    // In the same coordinates as the frames.
    virtual QPointF mouseLocation() const = 0;
    // Whether the display is the machine's own panel.
    virtual bool isBuiltin(DisplayID display) const = 0;
    // Every change from now on; each subscriber has its own registration.
    virtual Stream<DisplayReconfiguration> reconfigurations() const = 0;

    std::optional<ScreenInfo> screen(DisplayID display) const;

    // A frame in desktop pixels (origin top left, y down), where windows are
    // placed. The base rule takes the first screen as the primary one at the
    // desktop's top edge.
    virtual QRectF desktopRect(const QRectF &frame) const;

    // The provider the app uses: the desktop's, unless a test put another.
    static ScreenProvider &current();
    static void setCurrent(ScreenProvider *provider);
};

// Bottom-left geometry, display identities and change flags: the one place
// that knows how the desktop's screens map onto them.
namespace ScreenGeometry {
// A rectangle in desktop pixels (origin top left, y down) to frame
// coordinates, given the primary screen's desktop rectangle; and back.
QRectF toBottomLeft(const QRectF &desktopRect, const QRectF &primary);
QRectF fromBottomLeft(const QRectF &frame, const QRectF &primary);
// A pixel position; the pixel row y lies inside a frame exactly when the
// converted point lies in it by the not-flipped rule.
QPointF pointToBottomLeft(const QPointF &desktopPoint, const QRectF &primary);
// The not-flipped inside test: x in [minX, maxX), y in (minY, maxY].
bool mouseInRect(const QPointF &point, const QRectF &rect);
// A laptop's own panel: connector eDP, LVDS or DSI.
bool isBuiltinConnector(const QString &connector);
// Stable and non-zero for the same monitor on the same connector.
DisplayID displayID(const QString &connector, const QString &manufacturer, const QString &model, const QString &serial);
// The flags a geometry change stands for: moved, resized (a new mode), or both.
quint32 flagsForGeometryChange(const QRectF &before, const QRectF &after);
} // namespace ScreenGeometry

// Installs a provider as the current one for one scope.
class ScreenProviderScope {
public:
    explicit ScreenProviderScope(ScreenProvider &p) { ScreenProvider::setCurrent(&p); }
    ~ScreenProviderScope() { ScreenProvider::setCurrent(nullptr); }
};

} // namespace orvane
