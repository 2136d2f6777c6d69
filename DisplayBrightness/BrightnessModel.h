#pragma once

#include "ExternalAppSupport/ExternalLevelSwitch.h"
#include "Loggable/Loggable.h"
#include "OrvaneCore/Hideable.h"
#include "OrvaneCore/KeyManager.h"
#include "Platform/ScreenBrightness/ScreenBrightness.h"
#include "Platform/SettingsOpener/SettingsOpener.h"

#include <QObject>

#include <optional>

namespace orvane {

// What the model talks to; what is left unset is the app's shared one.
struct BrightnessServices {
    ScreenBrightness *brightness = nullptr;
    KeyManager *keys = nullptr;
    SettingsOpener *settingsOpener = nullptr;
    // The outside apps that can report the brightness (Lunar, BetterDisplay).
    const ExternalLevelSources *outsideApps = nullptr;
    Clock *clock = nullptr;
};

// The display-brightness source of one HUD window. Its events come from one
// source at a time, as "hideNativeHUDsForBrightness" says: the brightness
// keys (the model changes the brightness), the system's changes of this
// screen's display, or Lunar's or BetterDisplay's reports while that app
// runs (the system's changes while it does not). Only the preferred screen's
// model acts on a key; the others hide their HUD. The value shown is always
// what the display (or the outside app) reported last: a read that fails
// keeps the last good one. Main thread only; every task it starts holds it
// weakly and ends with it. While no display's brightness can change, the
// keys are not asked for: they stay with the desktop until one can.
class BrightnessModel : public QObject, public HUDInfoProtocol, public Loggable<BrightnessModel> {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("Brightness"); }
    // brightnessUp | brightnessDown
    static MediaKey mediaKeys() { return MediaKey::brightnessUp | MediaKey::brightnessDown; }
    // Change notices waiting for the main thread beyond this many drop the oldest.
    static constexpr std::size_t changeBufferLimit = 100;

    using Services = BrightnessServices;

    // One display's level after a change.
    struct LevelChange {
        double level = 0;
        DisplayID display = 0;
        bool operator==(const LevelChange &) const = default;
    };

    BrightnessModel(DisplayID screenID, bool isNotch, Services services = {});
    ~BrightnessModel() override;

    // Observable state; changed() follows every change.
    float value() const override { return m_value; }
    // Stores the shown level only (the display is untouched); not-finite
    // levels are refused.
    void setValue(float value) override;
    bool visible() const override { return m_visible; }
    void setVisible(bool visible) override;
    bool overshoot() const { return m_overshoot; }
    // A symbol of the catalogue that BetterDisplay named for another control.
    const std::optional<QString> &customImage() const { return m_customImage; }
    // The level shown is an outside app's (Lunar's or BetterDisplay's), not
    // one read from a display.
    bool valueFromOutsideApp() const { return m_valueFromOutsideApp; }

    void handleMediaKey(const KeyManager::MediaKeyEvent &event);
    // The key's step: +infinity goes to the end; none when the press only
    // opens the display settings.
    std::optional<float> stepSize(std::optional<KeyModifiers> modifiers);
    // A theme's drag to level: this screen's display changes by the
    // difference to the value shown, which is then read back. Ignored when
    // the value is an outside app's (its level would be applied as a change
    // to a display it may not describe), when the screen can't change, and
    // for a level that is not finite.
    void dragTo(float level);

    // The tasks; each runs until its subscription is dropped.
    [[nodiscard]] Subscription observeEventSettings();
    [[nodiscard]] Subscription listenToMediaKeys();
    // listenToMediaKeys() while some screen's display can change, following
    // the brightness layer's reach.
    [[nodiscard]] Subscription listenToMediaKeysWhileChangeable();
    [[nodiscard]] Subscription listenToSystemChanges();
    // Every level change of display, as the brightness layer announces it,
    // from whichever thread; the newest changeBufferLimit wait for the main
    // thread.
    Stream<LevelChange> brightnessChanges(DisplayID display) const;
    // An outside app's report for this screen.
    void handleLevelReport(const LevelReport &report);

signals:
    void changed();

private:
    std::optional<DisplayID> displayToChange() const;
    // value = the display's level, unless the read fails.
    void readBrightness(DisplayID display);
    void setOvershoot(bool overshoot);
    void setCustomImage(std::optional<QString> name);
    void showOutsideLevel(double level);
    void switchTo(const ExternalSourceSupport &source);
    Duration hudDuration() const;

    Services m_services;
    ScreenBrightness &m_brightness;
    ExternalLevelSwitch m_outsideApps;

    float m_value = 0;
    bool m_visible = false;
    bool m_overshoot = false;
    std::optional<QString> m_customImage;
    bool m_valueFromOutsideApp = false;
    bool m_readFailing = false;
    // Option + a brightness key opens the display settings once per hold.
    bool m_displaySettingsOpenedThisHold = false;

    Subscription m_settingsObserverTask;
    Subscription m_eventTask;
};

} // namespace orvane
