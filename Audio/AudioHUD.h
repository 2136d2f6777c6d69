#pragma once

#include "Audio/AudioModel.h"
#include "BarHUD/BarHUD.h"

#include <optional>

namespace orvane {

// What the volume entries beside the shared ones are made of.
struct AudioHUDExtras {
    bool disabled = false;
    std::optional<DeviceImage> deviceImage;
    bool showMuteAsEmpty = true;
    bool operator==(const AudioHUDExtras &) const = default;
};

// Joins one screen's volume model to the theme's HUD view: beside the shared
// entries it shows a muted output as muted (and as empty while
// "showMuteAsEmpty" says so), hands the output device's glyph on as the alt
// image, lets a drag set the volume, and lets the volume HUD follow the
// now-playing HUD when asked to.
class AudioHUD : public BarHUDOf<AudioModel, AudioHUDExtras> {
public:
    AudioHUD(DisplayID screenID, bool isNotch, ContentFactory content, AudioModel::Services services = {},
             FocusFilterManager &focusFilter = FocusFilterManager::shared(), QObject *parent = nullptr);
    ~AudioHUD() override;

protected:
    AudioHUDExtras extras(const AudioModel &model) const override;
    void extrasChanged(const AudioHUDExtras *previous, const AudioHUDExtras &extras) override;
    void write(HUDState &state, const AudioHUDExtras &extras) const override;
    void modelMade() override;

private:
    void followNowPlaying(bool follow);

    std::optional<QIcon> m_altImage; // the published deviceImage's
    Subscription m_nowPlayingFollow;
    Subscription m_followSetting;
};

} // namespace orvane
