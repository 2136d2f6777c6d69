/*
 * Takes a media key from the key manager's stream to the kind's level, and state changes out again
 * as changed(). handleMediaKey settles releases, other screens and blocked presses itself and
 * hands the remaining presses to stepLevel with a step. The setters end in announce(), which emits
 * at once or, inside a Batch, leaves a flag for the outermost one.
 */
#include "BarHUD/BarHUDModel.h"

#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/LightKeyStep.h"

#include <QPointer>

#include <cmath>
#include <optional>
#include <utility>

namespace orvane {

BarHUDModel::BarHUDModel(DisplayID screenID, bool isNotch, const BarHUDServices &services, Announce announce)
    : HUDInfoProtocol(screenID, isNotch, services.clock ? *services.clock : Clock::main()),
      m_keys(services.keys),
      m_settingsOpener(services.settingsOpener),
      m_announce(announce)
{}

void BarHUDModel::setValue(float value)
{
    // NaN is unequal even to itself, so a container comparing its inputs would see a change each
    // time.
    if (!std::isfinite(value))
        return;
    m_value = value;
    announce();
}

void BarHUDModel::setVisible(bool visible)
{
    m_visible = visible;
    announce();
}

void BarHUDModel::setOvershoot(bool overshoot)
{
    m_overshoot = overshoot;
    announce();
}

void BarHUDModel::announce()
{
    if (m_batchDepth > 0)
        m_changedInBatch = true;
    else
        emit changed();
}

BarHUDModel::Batch::Batch(BarHUDModel &model) : m_model(model)
{
    ++m_model.m_batchDepth;
}

BarHUDModel::Batch::~Batch()
{
    if (--m_model.m_batchDepth > 0)
        return;
    // Listeners run after the writes; the flag is cleared before emitting, so a Batch opened by a
    // listener starts afresh.
    m_model.sendWrites();
    if (std::exchange(m_model.m_changedInBatch, false))
        emit m_model.changed();
}

Duration BarHUDModel::hudDuration()
{
    return seconds(Keys::systemHUDVisibilityDuration().get());
}

KeyManager &BarHUDModel::keys() const
{
    return m_keys ? *m_keys : KeyManager::shared();
}

Subscription BarHUDModel::listenTo(const Stream<KeyManager::MediaKeyEvent> &events)
{
    // Turns null when the model is destroyed, so a subscription that outlives it does nothing.
    QPointer<BarHUDModel> weak(this);
    return events.subscribe([weak](const KeyManager::MediaKeyEvent &event) {
        if (weak)
            weak->handleMediaKey(event);
    });
}

void BarHUDModel::handleMediaKey(const KeyManager::MediaKeyEvent &event)
{
    // The HUD hears of the press once, after its writes have left.
    std::optional<Batch> batch;
    if (m_announce == Announce::oncePerPress)
        batch.emplace(*this);
    // An event without a pressed state counts as a release.
    const bool pressed = event.pressed.value_or(false);
    if (!pressed)
        m_settingsOpenedThisHold = false;
    if (!isPreferredScreen()) {
        setOvershoot(false);
        show(Duration::zero());
        return;
    }
    if (!pressed) {
        setOvershoot(false);
        show(hudDuration());
        return;
    }
    // Comes before stepSize, which may open the settings pane.
    if (!canStep())
        return;
    const auto step = stepSize(event.modifiers);
    if (!step)
        return;
    // A timer left from an earlier release would otherwise hide the HUD while the key is down.
    hideTask.cancel();
    setVisible(true);
    stepLevel(event, *step);
}

std::optional<float> BarHUDModel::stepSize(std::optional<KeyModifiers> modifiers)
{
    switch (lightKeyStep(modifiers)) {
    case LightKeyStep::regular: return Keys::regularStepSize().get();
    case LightKeyStep::toTheEnd: return stepToTheEnd();
    case LightKeyStep::granular: return Keys::granularStepSize().get();
    case LightKeyStep::openSettings: openSettingsOncePerHold(); return std::nullopt;
    }
    return std::nullopt;
}

void BarHUDModel::openSettingsOncePerHold()
{
    if (!std::exchange(m_settingsOpenedThisHold, true))
        (m_settingsOpener ? *m_settingsOpener : SettingsOpener::system()).open(settingsPane());
}

} // namespace orvane
