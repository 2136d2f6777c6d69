/*
 * Sends each brightness call to one of two backends, asking the panel first and the monitors
 * second, and joins what both report. The backend is looked up again on every call, so a display
 * that becomes changeable, or stops being so, is followed without any state kept here. The
 * process-wide instance comes from the factory near the end.
 */
#include "Platform/ScreenBrightness/DesktopScreenBrightness.h"

#include "Async/ProcessWide.h"
#include "Platform/ScreenBrightness/DdcBrightness.h"
#include "Platform/ScreenBrightness/PanelBrightness.h"

namespace orvane {

DesktopScreenBrightness::DesktopScreenBrightness(std::unique_ptr<ScreenBrightness> panel,
                                                 std::unique_ptr<ScreenBrightness> monitors)
    : m_panel(std::move(panel)), m_monitors(std::move(monitors))
{}

ScreenBrightness *DesktopScreenBrightness::backendFor(DisplayID display) const
{
    // The order decides: where both could change a display, the panel wins. Either pointer may be
    // null and is then passed over.
    for (ScreenBrightness *b : {m_panel.get(), m_monitors.get()})
        if (b && b->canChange(display))
            return b;
    return nullptr;
}

bool DesktopScreenBrightness::canChange(DisplayID display) const
{
    return backendFor(display) != nullptr;
}

std::optional<float> DesktopScreenBrightness::brightness(DisplayID display) const
{
    ScreenBrightness *b = backendFor(display);
    // None has two causes: no backend can change the display, or the backend could not give a
    // level.
    return b ? b->brightness(display) : std::nullopt;
}

bool DesktopScreenBrightness::setBrightness(DisplayID display, float level)
{
    ScreenBrightness *b = backendFor(display);
    return b && b->setBrightness(display, level);
}

bool DesktopScreenBrightness::changeBrightness(DisplayID display, float delta)
{
    ScreenBrightness *b = backendFor(display);
    return b && b->changeBrightness(display, delta);
}

Stream<BrightnessChange> DesktopScreenBrightness::changes() const
{
    std::vector<Stream<BrightnessChange>> streams;
    // Both backends are followed whether or not they can change a display now, since that may be
    // different later.
    for (ScreenBrightness *b : {m_panel.get(), m_monitors.get()})
        if (b)
            streams.push_back(b->changes());
    return merge(streams);
}

QList<BrightnessObstacle> DesktopScreenBrightness::obstacles() const
{
    QList<BrightnessObstacle> all;
    for (ScreenBrightness *b : {m_panel.get(), m_monitors.get()})
        if (b)
            all += b->obstacles();
    return all;
}

Stream<std::monostate> DesktopScreenBrightness::reachChanges() const
{
    std::vector<Stream<std::monostate>> streams;
    for (ScreenBrightness *b : {m_panel.get(), m_monitors.get()})
        if (b)
            streams.push_back(b->reachChanges());
    return merge(streams);
}

namespace {
// constinit sets the holder up before any dynamic initialisation, so the order of static objects
// can't matter. The backends are made only when the function first runs.
constinit ProcessWide<ScreenBrightness> g_shared([]() -> ScreenBrightness * {
    // Lives until the process ends, past the application object.
    static auto *desktop
        = new DesktopScreenBrightness(std::make_unique<PanelBrightness>(), std::make_unique<DdcBrightness>());
    return desktop;
});
} // namespace

ScreenBrightness &ScreenBrightness::shared()
{
    return g_shared.get();
}

void ScreenBrightness::setShared(ScreenBrightness *brightness)
{
    g_shared.install(brightness);
}

} // namespace orvane
