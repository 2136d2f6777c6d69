#include "Orvane/WindowEntry.h"

#include "Audio/AudioSettings.h"
#include "DisplayBrightness/BrightnessSettings.h"
#include "KeyboardBrightness/KeyboardBrightnessSettings.h"
#include "OrvaneCore/CoreSettings.h"
#include "ThemeSettings/ThemeViews.h"

namespace orvane {

namespace {
// With one shared position, every bar HUD sits there, whatever its own
// position setting says.
HUDEnvironment syncedPosition(HUDEnvironment env)
{
    if (Keys::syncDisplayPosition().get())
        env.displayAlignment = Keys::syncedDisplayPosition().get();
    return env;
}
} // namespace

WindowEntry::WindowEntry(AppDelegate &appDelegate, HUDComponents &components, QObject *parent)
    : HUDNode(parent), m_appDelegate(appDelegate), m_components(components)
{
    auto rebuildOnChange = [this](const auto &) { rebuild(); };
    m_settings.push_back(Keys::theme().changes().subscribe(rebuildOnChange));
    m_settings.push_back(Keys::brightnessEnabled().changes().subscribe(rebuildOnChange));
    m_settings.push_back(Keys::keyboardBrightnessEnabled().changes().subscribe(rebuildOnChange));
    m_settings.push_back(Keys::volumeHudEnabled().changes().subscribe(rebuildOnChange));
    m_settings.push_back(Keys::syncDisplayPosition().changes().subscribe(rebuildOnChange));
    m_settings.push_back(Keys::syncedDisplayPosition().changes().subscribe(rebuildOnChange));
}

void WindowEntry::setEnvironment(const HUDEnvironment &environment)
{
    m_environment = environment;
    rebuild();
}

void WindowEntry::place(QWidget *host, const QRect &frame)
{
    HUDNode::place(host, frame);
    for (Slot &slot : m_slots)
        if (slot.layer)
            slot.layer->place(host, frame);
}

Theme WindowEntry::resolvedTheme() const
{
    return themeForScreen(Keys::theme().get(), m_environment && m_environment->screenHasNotch);
}

BarHUDLayer *WindowEntry::layer(BarHUDKind kind) const
{
    for (const Slot &slot : m_slots)
        if (slot.kind == kind)
            return slot.layer;
    return nullptr;
}

SingleHUDView *WindowEntry::hud(BarHUDKind kind) const
{
    BarHUDLayer *l = layer(kind);
    return l ? l->content() : nullptr;
}

std::vector<BarHUDKind> WindowEntry::layerKinds() const
{
    std::vector<BarHUDKind> out;
    for (const Slot &slot : m_slots)
        if (slot.layer)
            out.push_back(slot.kind);
    return out;
}

bool WindowEntry::isEnabled(BarHUDKind kind)
{
    switch (kind) {
    case BarHUDKind::volume: return Keys::volumeHudEnabled().get();
    case BarHUDKind::brightness: return Keys::brightnessEnabled().get();
    case BarHUDKind::keyboardBrightness: return Keys::keyboardBrightnessEnabled().get();
    }
    return false;
}

void WindowEntry::rebuild()
{
    // Every theme, the notch theme too, has its bar HUDs here until the
    // notch layer exists: the models, and with them the keys, must not
    // depend on which view draws them.
    const bool hasScreen = m_environment && m_environment->screenID;
    const Theme theme = resolvedTheme();
    for (Slot &slot : m_slots)
        rebuild(slot, hasScreen && isEnabled(slot.kind), theme);
    keepStackingOrder();
}

void WindowEntry::rebuild(Slot &slot, bool wanted, Theme theme)
{
    if (!wanted) {
        remove(slot);
        return;
    }
    if (!slot.layer) {
        auto container = m_components.makeContainer(slot.kind, *m_environment->screenID, false);
        if (!container)
            return;
        slot.layer = new BarHUDLayer(std::move(container),
                                     new SingleHUDView(m_appDelegate, m_components.makeThemeView(theme)), this);
        slot.layer->setContentTransform(syncedPosition);
        slot.layer->place(host(), frame());
        slot.theme = theme;
    } else if (slot.theme != theme) {
        // Another theme: its view replaces the old one; the model stays.
        slot.layer->content()->setContent(m_components.makeThemeView(theme));
        slot.theme = theme;
    }
    slot.layer->setEnvironment(*m_environment);
}

void WindowEntry::remove(Slot &slot)
{
    delete slot.layer;
    slot.layer = nullptr;
    slot.theme.reset();
}

// A layer made after those in front of it (its feature turned on later)
// still draws behind them.
void WindowEntry::keepStackingOrder()
{
    for (const Slot &slot : m_slots)
        if (slot.layer)
            if (HUDView *view = slot.layer->content()->internal()->content())
                view->raise();
}

} // namespace orvane
