#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvane {

// The tap's modifier flag bits.
namespace TapModifier {
inline constexpr quint64 capsLock = 1 << 16;
inline constexpr quint64 shift = 1 << 17;
inline constexpr quint64 control = 1 << 18;
inline constexpr quint64 option = 1 << 19; // Alt
inline constexpr quint64 command = 1 << 20; // Super
inline constexpr quint64 numericPad = 1 << 21;
inline constexpr quint64 function = 1 << 23;
} // namespace TapModifier

// One key as a source reports it, in our own terms: which key, pressed or
// released, whether a held key repeats, and the modifiers. The two notices
// say that the source stopped delivering (a callback too slow, or the user).
struct KeySourceEvent {
    enum class Kind {
        mediaKey, // code: the media key's type in the tap's key table
        ordinaryKey, // code: the keyboard's key code
        disabledByTimeout,
        disabledByUserInput,
    };

    Kind kind = Kind::mediaKey;
    int code = 0;
    bool pressed = false;
    bool repeat = false; // an auto-repeat of a held key
    // In the tap's bit layout; absent when the source could not read them.
    std::optional<quint64> modifierFlags;

    bool operator==(const KeySourceEvent &) const = default;
};

// The bits of the event mask a tap asks for: media keys always, ordinary
// key presses and releases with extended keyboard support.
namespace TapMask {
inline constexpr quint64 keyDown = quint64(1) << 10;
inline constexpr quint64 keyUp = quint64(1) << 11;
inline constexpr quint64 mediaKeys = quint64(1) << 14;
} // namespace TapMask

// What the tap decided about an event: let the desktop have it, swallow it,
// or (after a timeout notice) switch the source back on and let it pass.
enum class TapVerdict {
    pass,
    swallow,
    reenable
};

// What a source is asked to watch. A source that can only take keys away
// from the desktop ahead of time (X11 grabs) takes exactly these.
struct KeyWatch {
    quint64 eventMask = 0; // TapMask bits
    std::vector<int> systemKeyTypes; // key types of media keys to swallow
    std::vector<int> extendedKeyCodes; // key codes of ordinary keys to swallow
};

enum class KeySourceFailure {
    refused, // the desktop would not hand the keys over (no display, held by another client)
    noEventThread, // the thread that reads the keys could not be set up
};

// Where media keys come from. The callback runs on the source's own thread
// for every event of the watch's mask, and returns quickly.
class KeySource {
public:
    using Callback = std::function<TapVerdict(const KeySourceEvent &)>;

    virtual ~KeySource() = default;

    // Starts reading; on failure nothing runs.
    virtual std::optional<KeySourceFailure> start(const KeyWatch &watch, Callback callback) = 0;
    // Watches another set of keys while running, from the thread that
    // started it: gives back only the keys that left and takes only the
    // ones that came, so a key in both watches is never let go and the
    // reading goes on. On failure the old watch stays as it was; a source
    // that is not running refuses.
    virtual std::optional<KeySourceFailure> changeWatch(const KeyWatch &watch) = 0;
    // Stops reading and gives every key back; safe to call more than once.
    virtual void stop() = 0;

    using Factory = std::function<std::unique_ptr<KeySource>()>;
    // The desktop's own source (X11).
    static Factory systemFactory();
};

} // namespace orvane
