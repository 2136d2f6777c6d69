/*
 * Adds the volume-specific parts to a shared bar HUD: the setting that places it, how a drag
 * writes the level, and the mute and device glyph entries. extras() gathers these from the model
 * and settings, extrasChanged() turns a new device image into an icon, and write() puts the
 * results into the HUD state.
 */
#include "Audio/AudioHUD.h"

#include "Audio/AudioSettings.h"
#include "Platform/NotificationCenter/NotificationCenter.h"

namespace orvane {

AudioHUD::AudioHUD(DisplayID screenID, bool isNotch, ContentFactory content, AudioModel::Services services,
                   FocusFilterManager &focusFilter, QObject *parent)
    : BarHUDOf(screenID, isNotch, std::move(services), focusFilter,
               {BarHUDKind::volume, Keys::audioDisplayPosition(), &FocusFilterManager::showVolume,
                [](AudioModel &model, float level) { model.setVolume(level); }},
               parent)
{
    makeContent(content);
}

AudioHUD::~AudioHUD()
{
    // The setting goes first, because its callback can start a new now-playing subscription.
    m_followSetting.cancel();
    m_nowPlayingFollow.cancel();
}

void AudioHUD::modelMade()
{
    // extras() also reads this setting, and the model does not announce its changes.
    observe(Keys::showMuteAsEmpty().changes());
    m_followSetting = Keys::showOnNowPlayingShow().values().subscribe([this](bool follow) { followNowPlaying(follow); });
}

AudioHUDExtras AudioHUD::extras(const AudioModel &model) const
{
    return {model.disabled(), model.deviceSystemImage(), Keys::showMuteAsEmpty().get()};
}

void AudioHUD::extrasChanged(const AudioHUDExtras *previous, const AudioHUDExtras &extras)
{
    // Without a previous value the icon is built in any case.
    if (previous && previous->deviceImage == extras.deviceImage)
        return;
    m_altImage.reset();
    if (extras.deviceImage)
        if (const QIcon icon = extras.deviceImage->icon(); !icon.isNull())
            m_altImage = icon;
}

void AudioHUD::write(HUDState &state, const AudioHUDExtras &extras) const
{
    // Only the shown level is emptied: a model muted at 0.6 shows 0 but keeps 0.6.
    if (extras.disabled && extras.showMuteAsEmpty)
        state.value = 0.0f;
    state.disabled = extras.disabled;
    state.glyph = m_altImage;
}

void AudioHUD::followNowPlaying(bool follow)
{
    // Dropping the old subscription first keeps a repeated "on" from showing the HUD twice per
    // notification.
    m_nowPlayingFollow.cancel();
    if (!follow)
        return;
    // Every container follows, whatever screen it serves.
    m_nowPlayingFollow = NotificationCenter::defaultCenter()
                             .notifications(QString::fromLatin1(nowPlayingIsShown))
                             .subscribe([this](const Notification &n) {
                                 const auto duration
                                     = durationFromUserInfo(n.userInfo.value(QStringLiteral("duration")));
                                 if (duration && existingModel())
                                     existingModel()->show(*duration);
                             });
}

} // namespace orvane
