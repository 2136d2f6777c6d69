#pragma once

#include "Platform/KeySource/KeySource.h"

#include <QString>

#include <array>

namespace orvane {

// A set of media keys, one bit each. A set to watch may hold several; a key
// that was pressed is exactly one.
struct MediaKey {
    qint64 rawValue = 0;

    static const MediaKey playPause, previous, next, rewind, fastForward, brightnessUp, brightnessDown, volumeUp,
        volumeDown, mute, keyboardBrightnessUp, keyboardBrightnessDown;
    // The twelve members in bit order, with their names.
    static const std::array<std::pair<MediaKey, const char *>, 12> &members();

    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(MediaKey other) const { return (rawValue & other.rawValue) == other.rawValue; }
    constexpr MediaKey operator|(MediaKey o) const { return {rawValue | o.rawValue}; }
    constexpr MediaKey operator&(MediaKey o) const { return {rawValue & o.rawValue}; }
    MediaKey &operator|=(MediaKey o)
    {
        rawValue |= o.rawValue;
        return *this;
    }
    constexpr bool operator==(const MediaKey &) const = default;

    // "[volumeUp, volumeDown, mute]": the members in bit order; "[]" when empty.
    QString description() const;
};

inline constexpr MediaKey MediaKey::playPause{1};
inline constexpr MediaKey MediaKey::previous{2};
inline constexpr MediaKey MediaKey::next{4};
inline constexpr MediaKey MediaKey::rewind{8};
inline constexpr MediaKey MediaKey::fastForward{16};
inline constexpr MediaKey MediaKey::brightnessUp{32};
inline constexpr MediaKey MediaKey::brightnessDown{64};
inline constexpr MediaKey MediaKey::volumeUp{128};
inline constexpr MediaKey MediaKey::volumeDown{256};
inline constexpr MediaKey MediaKey::mute{512};
inline constexpr MediaKey MediaKey::keyboardBrightnessUp{1024};
inline constexpr MediaKey MediaKey::keyboardBrightnessDown{2048};

// The modifier flags of a key event, in the tap's bit layout.
struct ModifierFlags {
    quint64 rawValue = 0;

    static constexpr quint64 capsLock = TapModifier::capsLock;
    static constexpr quint64 shift = TapModifier::shift;
    static constexpr quint64 control = TapModifier::control;
    static constexpr quint64 option = TapModifier::option;
    static constexpr quint64 command = TapModifier::command;
    static constexpr quint64 numericPad = TapModifier::numericPad;
    static constexpr quint64 function = TapModifier::function;

    constexpr bool contains(quint64 flags) const { return (rawValue & flags) == flags; }
    constexpr bool operator==(const ModifierFlags &) const = default;
};

// Which transitions of a watched key are reported; both are swallowed.
enum class KeyPressMode {
    keyDown,
    keyUp,
    keyDownAndUp
};

// One decoded key transition.
struct KeyEvent {
    qint32 keycode = 0; // key type of a media key, or the key code of an extended key
    qint32 keyFlags = 0; // low 16 bits of the data word; 0 for an extended key
    bool keyPressed = false;
    bool keyRepeat = false;
    bool operator==(const KeyEvent &) const = default;
};

enum class EventTapError {
    eventTapCreationFailure,
    runLoopSourceCreationFailure
};
QString description(EventTapError error);

} // namespace orvane
