#include "Orvane/HUDComponents.h"

namespace orvane {

namespace {
HUDComponents *g_shared = nullptr;
}

HUDComponents &HUDComponents::shared()
{
    if (g_shared)
        return *g_shared;
    static AppHUDComponents app;
    return app;
}

void HUDComponents::setShared(HUDComponents *components)
{
    g_shared = components;
}

std::unique_ptr<BarHUDContainer> AppHUDComponents::makeContainer(BarHUDKind kind, DisplayID screenID, bool isNotch)
{
    switch (kind) {
    case BarHUDKind::volume:
        // TODO: the volume container (AudioHUD over AudioModel) plugs in here.
        return nullptr;
    case BarHUDKind::brightness:
    case BarHUDKind::keyboardBrightness:
        return nullptr;
    }
    return nullptr;
}

HUDView *AppHUDComponents::makeThemeView(Theme theme)
{
    switch (theme) {
    case Theme::ios:
        // TODO: the iOS-like theme's view (IOSHUDView) plugs in here.
        return nullptr;
    case Theme::classic:
    case Theme::circular:
    case Theme::notch:
        return nullptr;
    }
    return nullptr;
}

} // namespace orvane
