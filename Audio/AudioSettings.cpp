/*
 * Holds the volume feature's settings keys and turns a chosen sound into a URL to play. One table
 * backs the list of sounds, their raw texts and the lookup from text back to sound. soundFileURL()
 * then picks either the custom local file or a bundled resource.
 */
#include "Audio/AudioSettings.h"

#include "Audio/AudioResources.h"

namespace orvane {

namespace {
struct SoundInfo {
    SystemSounds sound;
    const char *raw;
};
// rawValue() indexes this table by the enum's numeric value, so the rows must keep the enum's
// order.
constexpr std::array<SoundInfo, 16> sounds = {{
    {SystemSounds::default_, "Beep"},
    {SystemSounds::basso, "Basso"},
    {SystemSounds::blow, "Blow"},
    {SystemSounds::bottle, "Bottle"},
    {SystemSounds::frog, "Frog"},
    {SystemSounds::funk, "Funk"},
    {SystemSounds::glass, "Glass"},
    {SystemSounds::hero, "Hero"},
    {SystemSounds::morse, "Morse"},
    {SystemSounds::ping, "Ping"},
    {SystemSounds::pop, "Pop"},
    {SystemSounds::purr, "Purr"},
    {SystemSounds::sosumi, "Sosumi"},
    {SystemSounds::submarine, "Submarine"},
    {SystemSounds::tink, "Tink"},
    {SystemSounds::custom, "Custom"},
}};

QUrl resourceSound(const QString &name)
{
    return QUrl(QStringLiteral("qrc:/Audio/sounds/%1.wav").arg(name));
}
} // namespace

const std::array<SystemSounds, 16> &allSystemSounds()
{
    static const std::array<SystemSounds, 16> all = [] {
        std::array<SystemSounds, 16> out{};
        for (size_t i = 0; i < sounds.size(); ++i)
            out[i] = sounds[i].sound;
        return out;
    }();
    return all;
}

QString rawValue(SystemSounds sound)
{
    return QString::fromLatin1(sounds[size_t(sound)].raw);
}

std::optional<SystemSounds> systemSoundsFromRaw(const QString &raw)
{
    // The match is exact and case-sensitive: "Frog" is found, "frog" gives none.
    for (const auto &s : sounds)
        if (raw == QLatin1String(s.raw))
            return s.sound;
    return std::nullopt;
}

QUrl soundFileURL(SystemSounds sound, const std::optional<QString> &customPath)
{
    // The qrc URLs below resolve only once the resources are registered.
    initAudioResources();
    switch (sound) {
    case SystemSounds::custom:
        // A custom sound without a path falls back to the default sound's file.
        if (customPath)
            return QUrl::fromLocalFile(*customPath);
        return resourceSound(QStringLiteral("volume"));
    case SystemSounds::default_: return resourceSound(QStringLiteral("volume"));
    // The raw text doubles as the file name: frog gives qrc:/Audio/sounds/Frog.wav. Changing a
    // text in the table therefore means renaming its file.
    default: return resourceSound(rawValue(sound));
    }
}

namespace Keys {
// Each key is made on first use, which registers its default.
const Key<bool> &volumeHudEnabled()
{
    static const Key<bool> k("volumeHudEnabled", true);
    return k;
}
const Key<SystemSounds> &audioChangedSound()
{
    static const Key<SystemSounds> k("audioChangedSound", SystemSounds::default_);
    return k;
}
const Key<bool> &listenToExternalChanges()
{
    // AudioModel heeds this only while it handles the media keys for this app; with the system or
    // an outside app as source it makes no difference.
    static const Key<bool> k("listenToExternalChanges", false);
    return k;
}
const Key<bool> &playSoundWhenAudioChanged()
{
    static const Key<bool> k("playSoundWhenAudioChanged", false);
    return k;
}
const OptionalKey<QString> &customAudioChangedSound()
{
    static const OptionalKey<QString> k("customAudioChangedSound");
    return k;
}
const Key<Alignment> &audioDisplayPosition()
{
    static const Key<Alignment> k("audioDisplayPosition", Alignment::bottom());
    return k;
}
const Key<bool> &showMuteAsEmpty()
{
    static const Key<bool> k("showMuteAsEmpty", true);
    return k;
}
const Key<bool> &showOnNowPlayingShow()
{
    // While this is false, AudioHUD keeps no now-playing subscription.
    static const Key<bool> k("showOnNowPlayingShow", false);
    return k;
}
} // namespace Keys

} // namespace orvane
