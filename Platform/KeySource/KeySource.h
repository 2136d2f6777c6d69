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
inline constexpr quint64 option = 1 << 19;   // Alt
inline constexpr quint64 command = 1 << 20;  // Super
inline constexpr quint64 numericPad = 1 << 21;
inline constexpr quint64 function = 1 << 23;
} // namespace TapModifier

// One event as the media-key tap sees it. Sources translate their own input
// into these: a media key becomes a system-defined event of subtype 8 whose
// data word carries the key type, the key state and the repeat bit; an
// ordinary key becomes a key-down or key-up event with the keyboard's code.
struct TapEvent {
    enum Type : quint32 {
        keyDown = 10,
        keyUp = 11,
        systemDefined = 14,
        tapDisabledByTimeout = 0xFFFFFFFE,
        tapDisabledByUserInput = 0xFFFFFFFF,
    };
    static constexpr int auxControlButtons = 8;

    Type type = systemDefined;
    int subtype = 0;    // system-defined events
    qint64 data1 = 0;   // system-defined events
    int keyCode = 0;    // key events
    // The modifier flags in the tap's bit layout; absent when unreadable.
    std::optional<quint64> modifierFlags;

    // data1 of a media key: key type in bits 16-31, state byte 0x0A down /
    // 0x0B up, bit 0 set on auto-repeat.
    static qint64 mediaKeyData(int keyType, bool pressed, bool repeat)
    {
        return (qint64(keyType) << 16) | ((pressed ? 0x0A : 0x0B) << 8) | (repeat ? 1 : 0);
    }
};

// Bits of the event mask a tap asks for.
inline constexpr quint64 eventMaskBit(TapEvent::Type type) { return quint64(1) << type; }

// What the tap decided about an event: let the desktop have it, swallow it,
// or (after a timeout notice) switch the source back on and let it pass.
enum class TapVerdict { pass, swallow, reenable };

// What a source is asked to watch. A source that can only take keys away
// from the desktop ahead of time (X11 grabs) takes exactly these.
struct KeyWatch {
    quint64 eventMask = 0;
    std::vector<int> systemKeyTypes;    // key types of media keys to swallow
    std::vector<int> extendedKeyCodes;  // key codes of ordinary keys to swallow
};

enum class KeySourceFailure {
    refused,        // the desktop would not hand the keys over (no display, held by another client)
    noEventThread,  // the thread that reads the keys could not be set up
};

// Where media keys come from. The callback runs on the source's own thread
// for every event of the watch's mask, and returns quickly.
class KeySource {
public:
    using Callback = std::function<TapVerdict(const TapEvent &)>;

    virtual ~KeySource() = default;

    // Starts reading; on failure nothing runs.
    virtual std::optional<KeySourceFailure> start(const KeyWatch &watch, Callback callback) = 0;
    // Stops reading and gives every key back; safe to call more than once.
    virtual void stop() = 0;

    using Factory = std::function<std::unique_ptr<KeySource>()>;
    // The desktop's own source (X11).
    static Factory systemFactory();
};

} // namespace orvane
