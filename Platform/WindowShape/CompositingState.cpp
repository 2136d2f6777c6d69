#include "Platform/WindowShape/CompositingState.h"

#include "Platform/WindowShape/X11CompositingState.h"

namespace orvane {

namespace {
CompositingState *g_current = nullptr;
}

CompositingState &CompositingState::current()
{
    if (g_current)
        return *g_current;
    static X11CompositingState desktop;
    return desktop;
}

void CompositingState::setCurrent(CompositingState *state)
{
    g_current = state;
}

} // namespace orvane
