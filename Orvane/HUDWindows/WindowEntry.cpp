/*
 * Keeps one screen's HUD layers in step with the settings and the environment. Both lead to
 * rebuild(), which resolves the themes, updates the permanent notch layer, makes, updates or
 * removes the bar HUD layers and the classic now-playing layer, and then restores their stacking.
 * Those optional layers need a screen id, so none exists before an environment brings one. place()
 * reaches the layers that exist at the time; one made later is given the node's current host and
 * frame when it is made.
 */
#include "Orvane/HUDWindows/WindowEntry.h"

#include "Audio/AudioSettings.h"
#include "DisplayBrightness/BrightnessSettings.h"
#include "KeyboardBrightness/KeyboardBrightnessSettings.h"
#include "NowPlaying/Model/NowPlayingSettings.h"
#include "NowPlaying/Views/NowPlayingContentView.h"
#include "Orvane/HUDWindows/NowPlayingLayer.h"
#include "Orvane/HUDWindows/WindowEntryNotch.h"
#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/FocusFilterManager.h"
#include "ThemeSettings/ThemeViews.h"

namespace orvane {

namespace {
// With one shared position, every bar HUD sits there, whatever its own
// position setting says.
void syncedPosition(HUDState &state)
{
    if (Keys::syncDisplayPosition().get())
        state.alignment = Keys::syncedDisplayPosition().get();
}
} // namespace

WindowEntry::WindowEntry(SharedHUDState &shared, HUDComponents &components, QObject *parent)
    : HUDNode(parent), m_shared(shared), m_components(components), m_notch(new WindowEntryNotch(shared, components, this))
{
    // The parameter is generic because the settings below publish values of different types;
    // rebuild() reads the current ones itself.
    auto rebuildOnChange = [this](const auto &) { rebuild(); };
    m_settings.push_back(Keys::theme().changes().subscribe(rebuildOnChange));
    m_settings.push_back(Keys::nowPlayingTheme().changes().subscribe(rebuildOnChange));
    m_settings.push_back(Keys::nowPlayingEnabled().changes().subscribe(rebuildOnChange));
    m_settings.push_back(FocusFilterManager::shared().showNowPlaying.changes().subscribe(rebuildOnChange));
    m_settings.push_back(Keys::brightnessEnabled().changes().subscribe(rebuildOnChange));
    m_settings.push_back(Keys::keyboardBrightnessEnabled().changes().subscribe(rebuildOnChange));
    m_settings.push_back(Keys::volumeHudEnabled().changes().subscribe(rebuildOnChange));
    // The two position settings change neither which layers exist nor their themes; the rebuild
    // serves to hand the existing layers their environment again.
    m_settings.push_back(Keys::syncDisplayPosition().changes().subscribe(rebuildOnChange));
    m_settings.push_back(Keys::syncedDisplayPosition().changes().subscribe(rebuildOnChange));
}

void WindowEntry::setEnvironment(const HUDEnvironment &environment)
{
    // Kept as a copy, so that a later settings change can rebuild without the caller.
    m_environment = environment;
    rebuild();
}

void WindowEntry::place(QWidget *host, const QRect &frame)
{
    HUDNode::place(host, frame);
    m_notch->place(host, frame);
    if (m_classicNowPlaying)
        m_classicNowPlaying->place(host, frame);
    for (Slot &slot : m_slots)
        if (slot.layer)
            slot.layer->place(host, frame);
}

Theme WindowEntry::resolvedTheme() const
{
    // Until an environment arrives, the screen counts as one without a notch.
    return themeForScreen(Keys::theme().get(), m_environment && m_environment->screenHasNotch);
}

NowPlayingTheme WindowEntry::resolvedNowPlayingTheme() const
{
    const bool notched = m_environment && m_environment->screenHasNotch;
    return Keys::nowPlayingTheme().get().value(notched ? ThemeOption::withNotch : ThemeOption::withoutNotch);
}

BarHUDLayer *WindowEntry::layer(BarHUDKind kind) const
{
    for (const Slot &slot : m_slots)
        if (slot.kind == kind)
            return slot.layer;
    // Null means the same to the caller whether the slot is empty or no slot has this kind.
    return nullptr;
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
    // With the notch theme the bar HUDs are the notch layer's alone.
    const bool hasScreen = m_environment && m_environment->screenID;
    const Theme theme = resolvedTheme();
    const NowPlayingTheme style = resolvedNowPlayingTheme();
    m_notch->setResolved(theme, style);
    if (m_environment)
        m_notch->setEnvironment(*m_environment);
    // hasScreen is part of wanted because the slot's rebuild dereferences the environment and its
    // screen id without testing them. Choosing Theme::notch makes wanted false for every slot,
    // which removes their layers.
    for (Slot &slot : m_slots)
        rebuild(slot, hasScreen && theme != Theme::notch && isEnabled(slot.kind), theme);
    rebuildClassicNowPlaying(style);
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
        // The slot stays empty, so the next rebuild tries again.
        if (!container)
            return;
        slot.layer = new BarHUDLayer(m_shared, std::move(container), m_components.makeThemeView(theme), this);
        // Set before the environment is handed over below, so the shared position is already in
        // force for the first one.
        slot.layer->setContentTransform(syncedPosition);
        slot.layer->place(host(), frame());
        slot.theme = theme;
    } else if (slot.theme != theme) {
        // Another theme: its view replaces the old one; the model stays.
        slot.layer->setContent(m_components.makeThemeView(theme));
        slot.theme = theme;
    }
    // Reached for new and existing layers alike. With an unchanged theme this is all that happens,
    // so an unrelated setting does not replace the view.
    slot.layer->setEnvironment(*m_environment);
}

void WindowEntry::remove(Slot &slot)
{
    delete slot.layer;
    slot.layer = nullptr;
    slot.theme.reset();
}

void WindowEntry::rebuildClassicNowPlaying(NowPlayingTheme style)
{
    const bool wanted = m_environment && m_environment->screenID && Keys::nowPlayingEnabled().get()
        && style == NowPlayingTheme::classic;
    if (!wanted) {
        // The member is null before the destructor runs, so nothing called from there can find the
        // dying layer through it.
        delete std::exchange(m_classicNowPlaying, nullptr);
        return;
    }
    if (!m_classicNowPlaying) {
        NowPlayingContentView *view = m_components.makeNowPlayingView(NowPlayingTheme::classic, *m_environment->screenID);
        if (!view)
            return;
        m_classicNowPlaying = new ClassicNowPlayingLayer(view, this);
        m_classicNowPlaying->place(host(), frame());
    }
    // Changed in a copy, because the now-playing filter applies to this layer alone; the bar HUDs
    // get m_environment as it came.
    HUDEnvironment env = *m_environment;
    env.focusFilterAllowed = FocusFilterManager::shared().showNowPlaying.get();
    m_classicNowPlaying->setEnvironment(env);
}

// A layer made after those in front of it (its feature turned on later)
// still draws behind them; the notch is the back-most.
void WindowEntry::keepStackingOrder()
{
    // Each raise() puts a view above its siblings, so the calls run from back to front and the
    // last one raised ends up on top.
    if (m_notch->root())
        m_notch->root()->view()->raise();
    for (const Slot &slot : m_slots) {
        // The test is on the slot's kind, not its layer, so the now-playing view takes its place
        // just behind the keyboard brightness HUD even while that HUD is turned off.
        if (slot.kind == BarHUDKind::keyboardBrightness && m_classicNowPlaying && m_classicNowPlaying->layer()->view())
            m_classicNowPlaying->layer()->view()->raise();
        if (slot.layer)
            if (HUDView *view = slot.layer->presenter()->content())
                view->raise();
    }
}

} // namespace orvane
