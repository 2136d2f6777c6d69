/*
 * Builds the content of the HUD windows from the services it was given, and holds the process-wide
 * HUDComponents. makeContainer picks the HUD class for a kind and wraps it in a
 * ValueSourceContainer, which turns the HUD's environmentChanged signal into the container's two
 * callbacks. A source whose services are unset yields nullptr.
 */
#include "Orvane/HUDWindows/HUDComponents.h"

#include "Async/ProcessWide.h"
#include "Audio/AudioHUD.h"
#include "DisplayBrightness/BrightnessHUD.h"
#include "KeyboardBrightness/KeyboardBrightnessHUD.h"
#include "Orvane/HUDWindows/ThemeHUDView.h"

namespace orvane {

namespace {
constinit ProcessWide<HUDComponents> g_shared([]() -> HUDComponents * {
    // Made when the lambda first runs, with the default services, so all four value sources are
    // present.
    static AppHUDComponents app;
    return &app;
});

// A value source's container as the windows see it: the container (AudioHUD,
// BrightnessHUD, KeyboardBrightnessHUD) owns the model and writes the
// entries; its content is drawn by the window's own views.
template <class HUD>
class ValueSourceContainer final : public BarHUDContainer {
public:
    template <class Services>
    ValueSourceContainer(DisplayID screenID, bool isNotch, Services services)
        : m_hud(screenID, isNotch, nullptr, std::move(services))
    {
        m_hud.model();
        QObject::connect(&m_hud, &HUD::environmentChanged, &m_hud, [this] {
            // Signals sent while setParentEnvironment runs are dropped, since its caller reads
            // environment() itself; passing them on would push the same change twice.
            if (m_settingParent)
                return;
            if (m_hud.stateOnlyChange())
                notifyStateChange();
            else
                notifyChange();
        });
    }

    void setParentEnvironment(const HUDEnvironment &parent) override
    {
        m_settingParent = true;
        m_hud.setParentEnvironment(parent);
        m_settingParent = false;
    }
    HUDEnvironment environment() const override { return m_hud.environment(); }
    HUDState state() const override { return m_hud.state(); }

private:
    mutable HUD m_hud;
    bool m_settingParent = false;
};

template <class HUD, class Services>
std::unique_ptr<BarHUDContainer> make(const std::optional<Services> &services, DisplayID screenID, bool isNotch)
{
    if (!services)
        return nullptr;
    // The services are copied here, so m_services can serve further screens and kinds.
    return std::make_unique<ValueSourceContainer<HUD>>(screenID, isNotch, *services);
}
} // namespace

HUDComponents &HUDComponents::shared()
{
    return g_shared.get();
}

void HUDComponents::setShared(HUDComponents *components)
{
    g_shared.install(components);
}

std::unique_ptr<BarHUDContainer> AppHUDComponents::makeContainer(BarHUDKind kind, DisplayID screenID, bool isNotch)
{
    switch (kind) {
    case BarHUDKind::volume: return make<AudioHUD>(m_services.audio, screenID, isNotch);
    case BarHUDKind::brightness: return make<BrightnessHUD>(m_services.brightness, screenID, isNotch);
    case BarHUDKind::keyboardBrightness: return make<KeyboardBrightnessHUD>(m_services.keyboard, screenID, isNotch);
    }
    return nullptr;
}

NowPlayingContentView *AppHUDComponents::makeNowPlayingView(NowPlayingTheme theme, DisplayID screenID)
{
    // The orvane:: qualifier reaches the free function; unqualified, the name would find this
    // two-argument member instead.
    return m_services.nowPlaying ? orvane::makeNowPlayingView(theme, screenID, *m_services.nowPlaying) : nullptr;
}

HUDView *AppHUDComponents::makeThemeView(Theme theme)
{
    // The view has no parent yet, so the caller must give it one or delete it.
    return new ThemeHUDView(theme);
}

} // namespace orvane
