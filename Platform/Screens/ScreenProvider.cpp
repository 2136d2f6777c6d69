/*
 * Keeps the current screen provider and does the arithmetic between desktop pixels, with y down,
 * and frames, with y up. The desktop provider is the default until setCurrent installs another,
 * and both flips measure from the primary screen's bottom edge.
 */
#include "Platform/Screens/ScreenProvider.h"

#include "Async/ProcessWide.h"
#include "Platform/Screens/QtScreenProvider.h"

namespace orvane {

namespace {
constinit ProcessWide<ScreenProvider> g_current([]() -> ScreenProvider * {
    // Built on first use, because its constructor needs the application to exist already.
    static QtScreenProvider desktop;
    return &desktop;
});
} // namespace

std::optional<ScreenInfo> ScreenProvider::screen(DisplayID display) const
{
    for (const auto &s : screens())
        if (s.displayID == display)
            return s;
    return std::nullopt;
}

QRectF ScreenProvider::desktopRect(const QRectF &frame) const
{
    const auto all = screens();
    const QRectF primary = all.isEmpty() ? QRectF() : all.first().frame;
    return ScreenGeometry::fromBottomLeft(frame, QRectF(primary.x(), 0, primary.width(), primary.height()));
}

ScreenProvider &ScreenProvider::current()
{
    return g_current.get();
}

void ScreenProvider::setCurrent(ScreenProvider *provider)
{
    g_current.install(provider);
}

namespace ScreenGeometry {

QRectF toBottomLeft(const QRectF &r, const QRectF &primary)
{
    // With a primary 1080 high at y 0, a rectangle at y 100 and 200 high goes to 1080 - 300 = 780.
    // The same formula takes 780 back to 100.
    const double top = primary.y() + primary.height();
    return QRectF(r.x(), top - (r.y() + r.height()), r.width(), r.height());
}

QRectF fromBottomLeft(const QRectF &f, const QRectF &primary)
{
    const double top = primary.y() + primary.height();
    return QRectF(f.x(), top - (f.y() + f.height()), f.width(), f.height());
}

QPointF pointToBottomLeft(const QPointF &p, const QRectF &primary)
{
    return QPointF(p.x(), primary.y() + primary.height() - p.y());
}

bool mouseInRect(const QPointF &p, const QRectF &r)
{
    // The open and closed ends of y are swapped to suit flipped pixels: on that primary, row 0
    // becomes 1080, inside, and row 1080 becomes 0, outside.
    return p.x() >= r.left() && p.x() < r.left() + r.width() && p.y() > r.top() && p.y() <= r.top() + r.height();
}

bool isBuiltinConnector(const QString &connector)
{
    for (const char *prefix : {"eDP", "LVDS", "DSI"})
        if (connector.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return true;
    return false;
}

DisplayID displayID(const QString &connector, const QString &manufacturer, const QString &model, const QString &serial)
{
    // FNV-1a: the same text gives the same id in every run.
    const QByteArray text = (connector + '\n' + manufacturer + '\n' + model + '\n' + serial).toUtf8();
    quint32 h = 2166136261u;
    for (char c : text) {
        h ^= quint8(c);
        h *= 16777619u;
    }
    // 0 is the default of DisplayReconfiguration's display, so no screen gets it.
    return h ? h : 1;
}

quint32 flagsForGeometryChange(const QRectF &before, const QRectF &after)
{
    quint32 flags = 0;
    if (before.topLeft() != after.topLeft())
        flags |= DisplayChange::moved;
    if (before.size() != after.size())
        flags |= DisplayChange::setMode;
    return flags;
}

} // namespace ScreenGeometry

} // namespace orvane
