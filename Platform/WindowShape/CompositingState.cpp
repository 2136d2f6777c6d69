/*
 * Picks the compositing state for the platform Qt runs on and lets another be installed in its
 * place. Only the platform name "wayland" gets the constant state; any other goes to the X11 one,
 * which stays inactive without an X connection.
 */
#include "Platform/WindowShape/CompositingState.h"

#include "Async/ProcessWide.h"
#include "Platform/WindowShape/X11CompositingState.h"

#include <QGuiApplication>

namespace orvane {

namespace {
// A Wayland compositor composites everything it shows, always.
class WaylandCompositing final : public CompositingState {
public:
    bool isActive() const override { return true; }
    Stream<bool> changes() const override { return m_active.changes(); }

private:
    // Never written after construction, so changes() has nothing to report.
    Published<bool> m_active{true};
};

constinit ProcessWide<CompositingState> g_current([]() -> CompositingState * {
    // The name is known only once the QGuiApplication exists, so the state must not be asked for
    // earlier.
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        static WaylandCompositing wayland;
        return &wayland;
    }
    static X11CompositingState desktop;
    return &desktop;
});
} // namespace

CompositingState &CompositingState::current()
{
    return g_current.get();
}

void CompositingState::setCurrent(CompositingState *state)
{
    g_current.install(state);
}

} // namespace orvane
