#include "Platform/WindowShape/CompositingState.h"

#include "Async/ProcessWide.h"
#include "Platform/WindowShape/X11CompositingState.h"

namespace orvane {

namespace {
constinit ProcessWide<CompositingState> g_current([]() -> CompositingState * {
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
