#pragma once

#include "OrvaneCore/Alignment.h"
#include "Platform/Settings/Key.h"

namespace orvane {

// What drives the keyboard backlight: the backlight keys (the keyboard's own,
// and Control with a display-brightness key), or two recorded shortcuts.
// Stored by raw value; another number reads as no value.
enum class KeyboardBrightnessShortcut {
    brightnessKeys = 0,
    keyboardShortcut = 1
};

template <>
struct SettingCodec<KeyboardBrightnessShortcut> {
    static std::optional<QJsonValue> encode(KeyboardBrightnessShortcut mode) { return QJsonValue(int(mode)); }
    static std::optional<KeyboardBrightnessShortcut> decode(const QJsonValue &j)
    {
        const auto raw = SettingCodec<qint64>::decode(j);
        if (raw == 0)
            return KeyboardBrightnessShortcut::brightnessKeys;
        if (raw == 1)
            return KeyboardBrightnessShortcut::keyboardShortcut;
        return std::nullopt;
    }
};

// The keyboard-backlight HUD's settings. The mode is an enum kept by its
// raw value, so no key here has a numeric range.
namespace Keys {
const Key<bool> &keyboardBrightnessEnabled();
const Key<Alignment> &keyboardBrightnessDisplayPosition();
const Key<KeyboardBrightnessShortcut> &keyboardBrightnessShortcut();
} // namespace Keys

// The global shortcuts of the keyboardShortcut mode; neither has a default key.
namespace ShortcutName {
inline constexpr const char *decreaseKeyboardBrightness = "decreaseKeyboardBrightness";
inline constexpr const char *increaseKeyboardBrightness = "increaseKeyboardBrightness";
} // namespace ShortcutName

} // namespace orvane
