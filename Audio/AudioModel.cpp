/*
 * Keeps one HUD's level and mute state in step with the default output device.
 * observeEventSettings() chooses where changes come from (media keys, system changes or an outside
 * app's reports) and swaps m_keyTask and m_extraTask when the settings change. stepLevel() turns
 * key presses into device writes, mostly through setVolume(), while changes made elsewhere only
 * update the model and show the HUD. observeOutputDevice() separately rereads the state when the
 * output device changes. The subscriptions hold the model through a QPointer, so a late callback
 * finds null instead of a dead object.
 */
#include "Audio/AudioModel.h"

#include "Audio/AudioSettings.h"
#include "BarHUD/OutsideLevelApps.h"
#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/NotificationNames.h"
#include "Platform/NotificationCenter/NotificationCenter.h"
#include "Platform/SoundPlayer/SoundPlayer.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvane {

namespace {
// Shift alone inverts the feedback sound of the press.
bool playsSound(std::optional<KeyModifiers> modifiers)
{
    const bool sound = Keys::playSoundWhenAudioChanged().get();
    // An exact match: Shift held with another modifier does not invert.
    const bool shiftAlone = modifiers && modifiers->rawValue == KeyModifiers::shift;
    return shiftAlone ? !sound : sound;
}

bool namesApp(const ExternalSourceSupport &source)
{
    return source.name == ExternalSourceSupport::orvane().name;
}
} // namespace

AudioModel::AudioModel(DisplayID screenID, bool isNotch, Services services)
    : BarHUDModel(screenID, isNotch, services, Announce::oncePerPress),
      m_services(std::move(services)),
      m_client(m_services.audio ? m_services.audio : &AudioSystem::shared()),
      m_clock(m_services.clock ? *m_services.clock : Clock::main()),
      m_outsideApps(m_services.outsideApps ? *m_services.outsideApps : outsideLevelApps(),
                    ExternalLevelSwitch::SystemChanges::alongside)
{
    // Must be set before outputDeviceSystemImage() uses it below.
    if (!m_services.pairedDevices)
        m_services.pairedDevices = &sharedPairedDevices;
    if (const auto d = device()) {
        setValue(m_client->volume(*d).value_or(0));
        // Written without announce(), as nothing can be connected to changed() during
        // construction.
        m_disabled = m_client->mute(*d).value_or(false);
        m_deviceSystemImage = outputDeviceSystemImage(*m_client, *d, m_services.pairedDevices);
    }
    m_settingsUpdateTask = observeEventSettings();
    m_deviceChangeTask = observeOutputDevice();
}

AudioModel::~AudioModel()
{
    // The QPointer in this task's teardown is cleared only in the QObject destructor, so it still
    // works here and drops m_keyTask and m_extraTask too.
    m_settingsUpdateTask.cancel();
    m_deviceChangeTask.cancel();
}

void AudioModel::setDisabled(bool disabled)
{
    m_disabled = disabled;
    announce();
}

void AudioModel::postVolumeDidChange()
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(volumeDidChange));
}

bool AudioModel::showsOnTouchbarScrubbing() const
{
    return Keys::showHUDOnTouchbarScrubbing().get();
}

void AudioModel::readDevice(AudioDeviceID d)
{
    // An unreadable volume counts as 0 and an unreadable mute state as not muted.
    setValue(m_client->volume(d).value_or(0));
    setDisabled(m_client->mute(d).value_or(false));
}

// ---- Keys ----

Subscription AudioModel::listenToMediaKeys()
{
    return listenTo(keys().coalescedEvents(mediaKeys()));
}

void AudioModel::stepLevel(const KeyManager::MediaKeyEvent &press, float step)
{
    if (playsSound(press.modifiers))
        playSoundNow();
    // Steps and the mute toggle start from the device's present state, not from what was last
    // shown.
    if (const auto d = device())
        readDevice(*d);

    const int presses = std::max(1, press.presses);
    if (press.key == MediaKey::volumeUp) {
        const float before = levelBeforeLastPress(step, presses);
        // Overshoot means the level was already at the end before the last press. With step 0.25,
        // three presses from 0.5 give a level before the last of 1.0, so it is set; two presses
        // give 0.75, so it is not, and the write lands on 1.0.
        setOvershoot(before == 1.0f);
        setVolume(before + step);
    } else if (press.key == MediaKey::volumeDown) {
        const float before = levelBeforeLastPress(-step, presses);
        setOvershoot(before == 0.0f);
        setVolume(before - step);
        // Muting has to follow setVolume(), which unmutes the device and would undo it. value() is
        // the level read back from the device, so 0.25 less a step of 0.25 ends up muted.
        if (!(value() > 0)) {
            setDisabled(true);
            if (const auto d = device())
                m_client->setMute(*d, true);
            postVolumeDidChange();
        }
    } else if (press.key == MediaKey::mute) {
        // Each press toggles: an even number of them leaves it as it was.
        if (presses % 2 == 0)
            return;
        setDisabled(!m_disabled);
        // m_disabled already holds the toggled state here.
        if (const auto d = device())
            m_client->setMute(*d, m_disabled);
        postVolumeDidChange();
    }
}

// Where the presses before the last of a coalesced run leave the level: each
// steps from where the one before left it, clamped as a write clamps it, and
// without a device the level stays. The last press is then taken as usual.
float AudioModel::levelBeforeLastPress(float step, int presses) const
{
    float level = value();
    if (!device())
        return level;
    for (int i = 1; i < presses; ++i)
        level = std::clamp(level + step, 0.0f, 1.0f);
    return level;
}

void AudioModel::setVolume(float volume)
{
    if (!std::isfinite(volume))
        return;
    // Opened before the first change, so listeners to changed() don't see the output unmuted while
    // still at its old level.
    const Batch batch(*this);
    const auto d = device();
    if (d)
        m_client->setMute(*d, false);
    postVolumeDidChange();
    setDisabled(false);
    if (d) {
        // Read before the volume is written and put back after, in case the write shifts it.
        const auto balance = m_client->balance(*d);
        m_client->setVolume(*d, std::clamp(volume, 0.0f, 1.0f));
        if (balance)
            m_client->setBalance(*d, *balance);
        // The model takes the level the device reports, which may differ from the one asked for.
        // If it can't be read, the old level stays.
        if (const auto readBack = m_client->volume(*d))
            setValue(*readBack);
    }
    postVolumeDidChange();
}

// ---- Sources ----

Subscription AudioModel::observeEventSettings()
{
    QPointer<AudioModel> weak(this);
    auto settings = combineLatest(Keys::hideNativeHUDsForAudio().values(), Keys::listenToExternalChanges().values());
    Subscription sub = settings.subscribe([weak](const std::pair<ExternalSourceSupport, bool> &pair) {
        if (!weak)
            return;
        AudioModel &m = *weak;
        // Dropped on each settings change; only the key branch below starts it again.
        m.m_extraTask.cancel();
        const auto &[source, listen] = pair;
        const bool system = source.name == ExternalSourceSupport::system().name;
        if (!system && !m.m_outsideApps.app(source)) {
            // The new key listener holds the keys before the old task is
            // dropped: keys that stay wanted are never given back.
            m.m_keyTask = m.listenToMediaKeys();
            // Listens without sound, since stepLevel() already plays one for a key press.
            if (namesApp(source) && listen)
                m.m_extraTask = m.listenToSystemChanges(false);
            return;
        }
        // Here the keys are no longer wanted, so the old task is dropped before the next source
        // starts.
        m.m_keyTask.cancel();
        if (system) {
            m.m_keyTask = m.listenToSystemChanges(true);
            return;
        }
        // Lunar or BetterDisplay: their reports, and the system's changes beside them.
        m.m_keyTask = *m.m_outsideApps.follow(
            source,
            [weak](const LevelReport &r) {
                if (weak)
                    weak->handleLevelReport(r);
            },
            [weak] { return weak ? weak->listenToSystemChanges(true) : Subscription(); });
    });
    return Subscription([weak, sub = std::make_shared<Subscription>(std::move(sub))] {
        // The settings stop first, so that no change can start a new key task after the old one is
        // dropped.
        sub->cancel();
        if (weak) {
            weak->m_keyTask.cancel();
            weak->m_extraTask.cancel();
        }
    });
}

Subscription AudioModel::observeOutputDevice()
{
    QPointer<AudioModel> weak(this);
    // A device coming back after a time without one is followed too: on
    // Linux output devices come and go (headsets, the sound server itself).
    return m_client->defaultOutputDeviceChanges().subscribe([weak](const std::optional<AudioDeviceID> &) {
        if (!weak)
            return;
        const auto d = weak->device();
        // When the device goes away, the last level and image stay as they were.
        if (!d)
            return;
        weak->readDevice(*d);
        weak->m_deviceSystemImage = outputDeviceSystemImage(*weak->m_client, *d, weak->m_services.pairedDevices);
        // The image is assigned directly and needs its own announcement.
        weak->announce();
    });
}

Subscription AudioModel::listenToSystemChanges(bool playSound)
{
    QPointer<AudioModel> weak(this);
    const auto notInput = [](const AudioPropertyChange &c) { return c.scope != AudioScope::input; };
    auto volume = m_client->volumeChanges()
                      .throttleLatest(std::chrono::microseconds(500), m_clock)
                      .filter(notInput)
                      .subscribe([weak, playSound](const AudioPropertyChange &) {
                          // A model on any other screen skips the change entirely, its stored
                          // level included.
                          if (!weak || !weak->isPreferredScreen())
                              return;
                          if (const auto d = weak->device()) {
                              // The event only says that something changed; the level is read
                              // afresh from the device.
                              weak->setValue(weak->m_client->volume(*d).value_or(0));
                              weak->showForExternalChange(playSound);
                          }
                      });
    auto mute = m_client->muteChanges().filter(notInput).subscribe([weak, playSound](const AudioPropertyChange &) {
        if (!weak || !weak->isPreferredScreen())
            return;
        if (const auto d = weak->device()) {
            weak->setDisabled(weak->m_client->mute(*d).value_or(false));
            weak->showForExternalChange(playSound);
        }
    });
    return Subscription::both(std::move(volume), std::move(mute));
}

void AudioModel::showForExternalChange(bool playSound)
{
    if (showsOnTouchbarScrubbing())
        show(hudDuration());
    postVolumeDidChange();
    if (playSound)
        playFeedbackSound();
}

void AudioModel::externalVolume(double level)
{
    // Outside apps' numbers are checked before they reach the model.
    if (!std::isfinite(level))
        return;
    // A reported level counts as unmuted. The device itself is not written, since the report
    // describes a change already made.
    setDisabled(false);
    if (showsOnTouchbarScrubbing())
        show(hudDuration());
    postVolumeDidChange();
    setValue(float(std::clamp(level, 0.0, 1.0)));
    if (showsOnTouchbarScrubbing())
        show(hudDuration());
    postVolumeDidChange();
    playFeedbackSound();
    show(hudDuration());
}

void AudioModel::externalMute(bool muted)
{
    setDisabled(muted);
    if (showsOnTouchbarScrubbing())
        show(hudDuration());
    postVolumeDidChange();
    show(hudDuration());
}

void AudioModel::handleLevelReport(const LevelReport &report)
{
    if (report.kind != LevelReport::Kind::volume || report.display != qint64(screenID()))
        return;
    // When a report carries both, the mute state wins and the level is ignored.
    if (report.muted)
        externalMute(*report.muted);
    else if (report.level)
        externalVolume(*report.level);
}

// ---- Sound ----

void AudioModel::playFeedbackSound()
{
    if (!Keys::volumeHudEnabled().get() || !Keys::playSoundWhenAudioChanged().get()
        || !namesApp(Keys::hideNativeHUDsForAudio().get()))
        return;
    // Each call restarts the wait, so a burst of changes ends in one sound after the last.
    m_playSoundTask.cancel();
    const Duration wait = seconds(namesApp(Keys::hideNativeHUDsForAudio().get()) ? 0.2 : 0.05);
    m_playSoundTask = m_clock.schedule(wait, [] {
        SoundPlayer::shared().stop();
        playSound();
    });
}

void AudioModel::playSoundNow()
{
    SoundPlayer::shared().stop();
    playSound();
}

void AudioModel::playSound()
{
    SoundPlayer::shared().play(soundFileURL(Keys::audioChangedSound().get(), Keys::customAudioChangedSound().get()));
}

} // namespace orvane
