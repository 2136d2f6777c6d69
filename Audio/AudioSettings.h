#pragma once

#include "Async/Clock.h"
#include "OrvaneCore/Alignment.h"
#include "OrvaneCore/NotificationNames.h"
#include "Platform/Settings/Key.h"

#include <QUrl>
#include <QVariant>

#include <array>
#include <optional>

namespace orvane {

// The sounds a volume change can make. The raw value is stored and shown.
enum class SystemSounds {
    default_, // "Beep"; `default` is a keyword
    basso,
    blow,
    bottle,
    frog,
    funk,
    glass,
    hero,
    morse,
    ping,
    pop,
    purr,
    sosumi,
    submarine,
    tink,
    custom,
};
const std::array<SystemSounds, 16> &allSystemSounds();
QString rawValue(SystemSounds sound);
// Exact and case-sensitive: "beep" gives none.
std::optional<SystemSounds> systemSoundsFromRaw(const QString &raw);

// The file a sound plays: our own compiled-in sounds ("volume" for Beep, the
// raw value for the others); custom plays the chosen file, or Beep's when
// none is chosen.
QUrl soundFileURL(SystemSounds sound, const std::optional<QString> &customPath);

template <>
struct SettingCodec<SystemSounds> {
    static std::optional<QJsonValue> encode(SystemSounds s) { return QJsonValue(rawValue(s)); }
    static std::optional<SystemSounds> decode(const QJsonValue &j)
    {
        return j.isString() ? systemSoundsFromRaw(j.toString()) : std::nullopt;
    }
};

// The volume feature's settings.
namespace Keys {
const Key<bool> &volumeHudEnabled();
const Key<SystemSounds> &audioChangedSound();
const Key<bool> &listenToExternalChanges();
const Key<bool> &playSoundWhenAudioChanged();
const OptionalKey<QString> &customAudioChangedSound(); // a file path
const Key<Alignment> &audioDisplayPosition();
const Key<bool> &showMuteAsEmpty();
const Key<bool> &showOnNowPlayingShow();
} // namespace Keys

} // namespace orvane
