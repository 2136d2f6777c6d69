/*
 * Keeps the brightness level that one screen's HUD shows, and changes displays on key presses and
 * drags. The event-mode setting drives switchTo(), which runs a single source in m_eventTask: the
 * brightness keys, the system's change notices or an outside app's reports. Key presses and drags
 * go to the brightness layer and are then read back through readBrightness(); notices and reports
 * bring their level with them. The paths meet in setValue() and show(), and m_valueFromOutsideApp
 * records which kind of level is held, because dragTo() depends on it.
 */
#include "DisplayBrightness/BrightnessModel.h"

#include "Async/NewestBuffer.h"
#include "BetterDisplaySupport/BetterDisplayLevelSource.h"
#include "LunarSupport/LunarLevelSource.h"
#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/LightKeyStep.h"

#include <QPointer>

#include <cmath>
#include <cstdio>
#include <limits>

namespace orvane {

namespace {
const ExternalLevelSources &sharedOutsideApps()
{
    static const ExternalLevelSources apps{&LunarLevelSource::shared(), &BetterDisplayLevelSource::shared()};
    return apps;
}
} // namespace

// The order of initialisation matters: the base class reads services.clock before services is
// moved from, and m_brightness and m_outsideApps read m_services, which is declared ahead of them.
BrightnessModel::BrightnessModel(DisplayID screenID, bool isNotch, Services services)
    : HUDInfoProtocol(screenID, isNotch, services.clock ? *services.clock : Clock::main()),
      m_services(std::move(services)),
      m_brightness(m_services.brightness ? *m_services.brightness : ScreenBrightness::shared()),
      m_outsideApps(m_services.outsideApps ? *m_services.outsideApps : sharedOutsideApps(),
                    ExternalLevelSwitch::SystemChanges::whileNotRunning)
{
    // Read before a source is started, so the first level shown is the display's own if it can be
    // read.
    readBrightness(screenID);
    m_settingsObserverTask = observeEventSettings();
}

BrightnessModel::~BrightnessModel()
{
    // The observer goes first: while it runs, a settings change could still start a new source
    // through switchTo().
    m_settingsObserverTask.cancel();
    m_eventTask.cancel();
}

void BrightnessModel::setValue(float value)
{
    if (!std::isfinite(value))
        return;
    // Equal levels are not filtered out, so setting the same value again still emits changed().
    m_value = value;
    emit changed();
}

void BrightnessModel::setVisible(bool visible)
{
    m_visible = visible;
    emit changed();
}

void BrightnessModel::setOvershoot(bool overshoot)
{
    m_overshoot = overshoot;
    emit changed();
}

void BrightnessModel::setCustomImage(std::optional<QString> name)
{
    if (m_customImage == name)
        return;
    m_customImage = std::move(name);
    emit changed();
}

Duration BrightnessModel::hudDuration() const
{
    // Read at each call, so a changed duration applies from the next time the HUD is shown.
    return seconds(Keys::systemHUDVisibilityDuration().get());
}

void BrightnessModel::readBrightness(DisplayID display)
{
    const auto level = m_brightness.brightness(display);
    // A good read also ends an outside app's claim on the value, which lets dragTo() work again.
    if (level && std::isfinite(*level)) {
        m_readFailing = false;
        m_valueFromOutsideApp = false;
        setValue(*level);
        return;
    }
    // A display that can't change has no level to read; one that can and
    // gives none keeps showing its last one, rather than dark.
    if (m_brightness.canChange(display) && !std::exchange(m_readFailing, true))
        logger().error(
            QStringLiteral("Could not read the brightness of display %1; showing the last level read").arg(display));
}

// ---- Keys ----

Subscription BrightnessModel::listenToMediaKeys()
{
    KeyManager &keys = m_services.keys ? *m_services.keys : KeyManager::shared();
    QPointer<BrightnessModel> weak(this);
    return keys.events(mediaKeys()).subscribe([weak](const KeyManager::MediaKeyEvent &event) {
        if (weak)
            weak->handleMediaKey(event);
    });
}

Subscription BrightnessModel::listenToMediaKeysWhileChangeable()
{
    // Shared by follow() and the returned subscription, so that cancelling the latter also ends a
    // key subscription made later by a reach change.
    struct Keys {
        Subscription events;
        bool leftToDesktop = false;
    };
    QPointer<BrightnessModel> weak(this);
    auto keys = std::make_shared<Keys>();
    const auto follow = [weak, keys] {
        if (!weak)
            return;
        if (weak->displayToChange()) {
            keys->leftToDesktop = false;
            // A reach change may arrive while the keys are already held; the running subscription
            // is then kept rather than doubled.
            if (!keys->events.isActive())
                keys->events = weak->listenToMediaKeys();
            return;
        }
        keys->events.cancel();
        // Logged once for each time the keys are given up, not at every reach change in between.
        if (!std::exchange(keys->leftToDesktop, true))
            weak->logger().notice(
                QStringLiteral("No display's brightness can change; the brightness keys stay with the desktop"));
    };
    // Sets the starting state without waiting for a reach change.
    follow();
    Subscription reach = m_brightness.reachChanges().subscribe([follow](std::monostate) { follow(); });
    return Subscription([keys, reach = std::make_shared<Subscription>(std::move(reach))] {
        // Reach stops first, or a late change could subscribe to the keys again after they were
        // cancelled.
        reach->cancel();
        keys->events.cancel();
    });
}

void BrightnessModel::handleMediaKey(const KeyManager::MediaKeyEvent &event)
{
    // An event that doesn't say whether the key is pressed counts as a release.
    const bool pressed = event.pressed.value_or(false);
    if (!pressed)
        m_displaySettingsOpenedThisHold = false;
    if (!isPreferredScreen()) {
        setOvershoot(false);
        show(Duration::zero());
        return;
    }
    // The countdown to hiding starts at the release, because each effective press cancels it
    // below.
    if (!pressed) {
        setOvershoot(false);
        show(hudDuration());
        return;
    }
    // Both early returns come before the HUD is made visible, so a press that only opens the
    // settings shows no bar.
    const auto display = displayToChange();
    if (!display)
        return;
    const auto step = stepSize(event.modifiers);
    if (!step)
        return;

    hideTask.cancel();
    setVisible(true);
    // The overshoot compares the level from before this press.
    if (event.key == MediaKey::brightnessUp) {
        // With a step of 0.1 and 0.95 shown, this press fills the bar without overshoot, as 0.95
        // isn't 1; the read below stores 1, and the next press overshoots.
        m_brightness.changeBrightness(*display, *step);
        if (m_value == 1.0f)
            setOvershoot(true);
    } else if (event.key == MediaKey::brightnessDown) {
        m_brightness.changeBrightness(*display, -*step);
        if (m_value <= 0)
            setOvershoot(true);
    }
    // Reads the display that was changed, which may be another one than this model's screen.
    readBrightness(*display);
}

// This model's own screen comes first, then the first changeable one in the screen provider's
// order; screens without a display number are skipped.
std::optional<DisplayID> BrightnessModel::displayToChange() const
{
    if (m_brightness.canChange(screenID()))
        return screenID();
    // An external screen's HUD changes the panel, say.
    for (const ScreenInfo &s : ScreenProvider::current().screens())
        if (s.displayID && m_brightness.canChange(*s.displayID))
            return *s.displayID;
    return std::nullopt;
}

std::optional<float> BrightnessModel::stepSize(std::optional<KeyModifiers> modifiers)
{
    switch (lightKeyStep(modifiers)) {
    case LightKeyStep::regular: return Keys::regularStepSize().get();
    // The caller negates the step for the down key, so one infinity serves both ends; the
    // brightness layer's clamping turns it into a real level.
    case LightKeyStep::toTheEnd: return std::numeric_limits<float>::infinity();
    case LightKeyStep::granular: return Keys::granularStepSize().get();
    case LightKeyStep::openSettings:
        // Auto-repeat would open the pane again and again.
        if (!std::exchange(m_displaySettingsOpenedThisHold, true))
            (m_services.settingsOpener ? *m_services.settingsOpener : SettingsOpener::system()).open(SettingsPane::displays);
        return std::nullopt;
    }
    return std::nullopt;
}

void BrightnessModel::dragTo(float level)
{
    if (!std::isfinite(level) || m_valueFromOutsideApp || !m_brightness.canChange(screenID()))
        return;
    // The layer takes a change, as the key does; it clamps.
    m_brightness.changeBrightness(screenID(), level - m_value);
    readBrightness(screenID());
}

// ---- Sources ----

Subscription BrightnessModel::observeEventSettings()
{
    QPointer<BrightnessModel> weak(this);
    Subscription sub = Keys::hideNativeHUDsForBrightness().values().subscribe([weak](const ExternalSourceSupport &source) {
        if (weak)
            weak->switchTo(source);
    });
    // One handle for both: cancelling it ends the settings observer and whichever source the
    // observer started last.
    return Subscription([weak, sub = std::make_shared<Subscription>(std::move(sub))] {
        sub->cancel();
        if (weak)
            weak->m_eventTask.cancel();
    });
}

void BrightnessModel::switchTo(const ExternalSourceSupport &source)
{
    logger().notice(QStringLiteral("Switching to %1").arg(source.name));
    QPointer<BrightnessModel> weak(this);
    // The old source stops before the new one starts: no event is handled twice.
    if (source == ExternalSourceSupport::orvane()) {
        // The explicit cancel is needed because an assignment evaluates its right side first, so
        // the new source would be running before the old one was dropped.
        m_eventTask.cancel();
        m_eventTask = listenToMediaKeysWhileChangeable();
    } else if (source == ExternalSourceSupport::system()) {
        m_eventTask.cancel();
        m_eventTask = listenToSystemChanges();
    } else if (m_outsideApps.app(source)) {
        m_eventTask.cancel();
        m_eventTask = *m_outsideApps.follow(
            source,
            [weak](const LevelReport &report) {
                if (weak)
                    weak->handleLevelReport(report);
            },
            [weak] { return weak ? weak->listenToSystemChanges() : Subscription(); },
            // No stale symbol once BetterDisplay's reports stop.
            [weak] {
                if (weak)
                    weak->setCustomImage(std::nullopt);
            });
    }
    // A name nobody knows leaves the current source running.
}

Stream<BrightnessModel::LevelChange> BrightnessModel::brightnessChanges(DisplayID display) const
{
    // Captured in place of the model, so the stream doesn't depend on the model's lifetime; the
    // brightness layer has to outlive the stream.
    ScreenBrightness *brightness = &m_brightness;
    return bufferingNewest<LevelChange>(changeBufferLimit, [brightness, display](Yield<LevelChange> yield) {
        // The level comes with the notice: read where the change is
        // announced, whatever the thread.
        Subscription notices = brightness->changes().subscribe([yield, display](const BrightnessChange &change) {
            // Filtered before buffering, so changes of other displays take none of the
            // changeBufferLimit places.
            if (change.display == display)
                yield({double(change.level), display});
        });
        return Subscription([display, notices = std::make_shared<Subscription>(std::move(notices))] {
            std::printf("Terminate event listener for display %u\n", display);
            std::fflush(stdout);
            notices->cancel();
        });
    });
}

Subscription BrightnessModel::listenToSystemChanges()
{
    QPointer<BrightnessModel> weak(this);
    const DisplayID display = screenID();
    // Whichever screen is preferred: the HUD shows where the display changed.
    return brightnessChanges(display).subscribe([weak, display](const LevelChange &change) {
        if (!weak || change.display != display || !std::isfinite(change.level))
            return;
        // The level is the display's own again, so drags are accepted.
        weak->m_valueFromOutsideApp = false;
        weak->setValue(float(change.level));
        weak->show(weak->hudDuration());
    });
}

// The screen's number is widened for the comparison instead of the report's being narrowed:
// 4294967297 cut to 32 bits would become 1 and match the wrong display.
void BrightnessModel::handleLevelReport(const LevelReport &report)
{
    // Display numbers are compared whole: Lunar's are 64 bits wide.
    if (report.kind != LevelReport::Kind::brightness || report.display != qint64(screenID()))
        return;
    // A symbol marks the report as another control's. Without a level such a report shows 0, while
    // a plain brightness report without one is dropped.
    const bool otherControl = !report.symbol.isEmpty();
    // Another control of BetterDisplay's without a level shows 0.
    const auto level = otherControl ? std::optional<double>(report.level.value_or(0)) : report.level;
    // Outside numbers: finite and within what the shown value holds.
    if (!level || !std::isfinite(*level) || std::abs(*level) > std::numeric_limits<float>::max())
        return;
    // Only a name: the container looks it up in the symbol catalogue.
    setCustomImage(otherControl ? std::optional<QString>(report.symbol) : std::nullopt);
    // Set before setValue(), so whoever handles its changed() already sees where the level comes
    // from.
    m_valueFromOutsideApp = true;
    setValue(float(*level));
    show(hudDuration());
}

} // namespace orvane
