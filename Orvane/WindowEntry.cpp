#include "Orvane/WindowEntry.h"

#include "Audio/AudioSettings.h"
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
    if (m_volume)
        m_volume->place(host, frame);
}

Theme WindowEntry::resolvedTheme() const
{
    return themeForScreen(Keys::theme().get(), m_environment && m_environment->screenHasNotch);
}

SingleHUDView *WindowEntry::volumeHUD() const
{
    return m_volume ? m_volume->content() : nullptr;
}

void WindowEntry::rebuild()
{
    if (!m_environment || !m_environment->screenID) {
        removeVolumeLayer();
        return;
    }
    // Every theme, the notch theme too, has its volume HUD here until the
    // notch layer exists: the model, and with it the keys, must not depend
    // on which view draws it.
    const Theme theme = resolvedTheme();
    if (!Keys::volumeHudEnabled().get()) {
        removeVolumeLayer();
        return;
    }
    if (!m_volume) {
        auto container = m_components.makeContainer(BarHUDKind::volume, *m_environment->screenID, false);
        if (!container)
            return;
        m_volume = new BarHUDLayer(std::move(container),
                                   new SingleHUDView(m_appDelegate, m_components.makeThemeView(theme)), this);
        m_volume->setContentTransform(syncedPosition);
        m_volume->place(host(), frame());
        m_volumeTheme = theme;
    } else if (m_volumeTheme != theme) {
        // Another theme: its view replaces the old one; the model stays.
        volumeHUD()->setContent(m_components.makeThemeView(theme));
        m_volumeTheme = theme;
    }
    m_volume->setEnvironment(*m_environment);
}

void WindowEntry::removeVolumeLayer()
{
    delete m_volume;
    m_volume = nullptr;
    m_volumeTheme.reset();
}

} // namespace orvane
