/*
 * Supplies the parts HUD windows are built from: a container per bar HUD and a view per theme,
 * reached through one replaceable process-wide HUDComponents. Of the bar HUDs only volume gets a
 * container, which wraps AudioHUD and passes its changes on to the layer above.
 */
#include "Orvane/HUDComponents.h"

#include "Async/ProcessWide.h"
#include "Audio/AudioHUD.h"
#include "Orvane/ThemeHUDView.h"

namespace orvane {

namespace {
constinit ProcessWide<HUDComponents> g_shared([]() -> HUDComponents * {
    static AppHUDComponents app;
    return &app;
});

// The volume container as the windows see it: AudioHUD owns the model and
// writes the entries; its content is drawn by the window's own views.
class VolumeContainer final : public BarHUDContainer {
public:
    VolumeContainer(DisplayID screenID, bool isNotch, AudioServices services)
        : m_hud(screenID, isNotch, nullptr, std::move(services))
    {
        m_hud.model();
        QObject::connect(&m_hud, &AudioHUD::environmentChanged, &m_hud, [this] {
            if (!m_settingParent)
                notifyChange();
        });
    }

    void setParentEnvironment(const HUDEnvironment &parent) override
    {
        // Changes that m_hud reports during this call are not passed on:
        // BarHUDLayer::setEnvironment() pushes right after it anyway, and would otherwise push
        // twice.
        m_settingParent = true;
        m_hud.setParentEnvironment(parent);
        m_settingParent = false;
    }
    HUDEnvironment environment() const override { return m_hud.environment(); }

private:
    mutable AudioHUD m_hud;
    bool m_settingParent = false;
};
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
    case BarHUDKind::volume: return std::make_unique<VolumeContainer>(screenID, isNotch, m_audioServices);
    // Callers must test for null before building a BarHUDLayer, which uses its container at once.
    case BarHUDKind::brightness:
    case BarHUDKind::keyboardBrightness: return nullptr;
    }
    return nullptr;
}

HUDView *AppHUDComponents::makeThemeView(Theme theme)
{
    // Made without a parent, so the caller has to give it one or delete it.
    return new ThemeHUDView(theme);
}

} // namespace orvane
