#pragma once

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
    constexpr MediaKey operator-(MediaKey o) const { return {rawValue & ~o.rawValue}; }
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

// The modifier keys held down with a key, one bit each. Lock keys (Caps
// Lock, Num Lock) are not modifiers here.
struct KeyModifiers {
    static constexpr quint8 shift = 1, control = 2, alt = 4, super = 8;

    quint8 rawValue = 0;

    constexpr bool contains(quint8 flags) const { return (rawValue & flags) == flags; }
    constexpr bool operator==(const KeyModifiers &) const = default;
};

} // namespace orvane
