#pragma once

#include "Audio/AudioModel.h"
#include "DisplayBrightness/BrightnessModel.h"
#include "KeyboardBrightness/KeyboardBacklightModel.h"
#include "NowPlaying/Model/NowPlayingContents.h"
#include "NowPlaying/Model/NowPlayingModel.h"
#include "Orvane/HUDWindows/HUDView.h"
#include "OrvaneCore/HUDEnvironment.h"
#include "Platform/Screens/ScreenProvider.h"
#include "ThemeSettings/Theme.h"

#include <functional>
#include <memory>
#include <optional>

namespace orvane {

// A bar-HUD container (volume, display brightness, keyboard backlight) as a
// HUD window sees it. It owns its model, made for one screen, and writes its
// entries over the window's: the model's value and visibility, its kind,
// position, edit mode and Focus-filter switch, and the callbacks into the
// model. It draws nothing.
class BarHUDContainer {
public:
    virtual ~BarHUDContainer() = default;

    // The window's entries (screen, lock, edit mode, window operations),
    // which change seldom. The caller hands the content the new environment
    // itself: onChange is not called for this.
    virtual void setParentEnvironment(const HUDEnvironment &parent) = 0;
    // The window's entries with the container's written over them.
    virtual HUDEnvironment environment() const = 0;
    // The HUD state of environment().
    virtual HUDState state() const { return hudState(environment()); }

    // To be told whenever environment() would give something new because
    // the model or one of the container's settings changed.
    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }
    // To be told when only state() changed (the model's value, visibility or
    // glyph); without one, onChange is told.
    void setOnStateChange(std::function<void()> onStateChange) { m_onStateChange = std::move(onStateChange); }

protected:
    void notifyChange() const
    {
        if (m_onChange)
            m_onChange();
    }
    void notifyStateChange() const
    {
        if (m_onStateChange)
            m_onStateChange();
        else
            notifyChange();
    }

private:
    std::function<void()> m_onChange;
    std::function<void()> m_onStateChange;
};

// What the HUD windows build their content from: the value sources' bar-HUD
// containers and the themes' HUD views. A piece that does not exist yet is
// absent (nullptr), and the windows show nothing for it.
class HUDComponents {
public:
    virtual ~HUDComponents() = default;

    // The container of kind for a screen; isNotch: it lives in the notch area.
    virtual std::unique_ptr<BarHUDContainer> makeContainer(BarHUDKind kind, DisplayID screenID, bool isNotch) = 0;
    // A new HUD view of the theme, not yet placed anywhere.
    virtual HUDView *makeThemeView(Theme theme) = 0;
    // A new now-playing view of the style for a screen, with its own model;
    // nullptr: none.
    virtual NowPlayingContentView *makeNowPlayingView(NowPlayingTheme theme, DisplayID screenID)
    {
        return orvane::makeNowPlayingView(theme, screenID);
    }

    // The app's own, unless a test installed others (nullptr restores them).
    static HUDComponents &shared();
    static void setShared(HUDComponents *components);
};

// Which value sources have HUDs (one left out has none) and what their
// models talk to (what is left unset is the app's shared one).
struct ValueSourceServices {
    std::optional<AudioServices> audio = AudioServices{};
    std::optional<BrightnessServices> brightness = BrightnessServices{};
    std::optional<KeyboardBacklightServices> keyboard = KeyboardBacklightServices{};
    // The now-playing views' models; none: no now-playing view.
    std::optional<NowPlayingServices> nowPlaying = NowPlayingServices{};
};

// The app's components: the containers and theme views that exist.
class AppHUDComponents final : public HUDComponents {
public:
    // Every value source, on the app's shared services.
    AppHUDComponents() = default;
    // The volume road alone, on these services.
    explicit AppHUDComponents(AudioServices audio)
        : m_services{std::move(audio), std::nullopt, std::nullopt, std::nullopt}
    {}
    explicit AppHUDComponents(ValueSourceServices services) : m_services(std::move(services)) {}
    std::unique_ptr<BarHUDContainer> makeContainer(BarHUDKind kind, DisplayID screenID, bool isNotch) override;
    HUDView *makeThemeView(Theme theme) override;
    NowPlayingContentView *makeNowPlayingView(NowPlayingTheme theme, DisplayID screenID) override;

private:
    ValueSourceServices m_services;
};

} // namespace orvane
