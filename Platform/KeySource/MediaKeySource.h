#pragma once

#include "Platform/KeySource/MediaKey.h"

#include <functional>
#include <memory>
#include <optional>

namespace orvane {

// What a source takes away from the desktop: the keys of the set, and with
// functionKeys also the function keys some keyboards send for display
// brightness (F14 for brightness down, F15 for brightness up) while the
// brightness key they stand for is in the set.
struct MediaKeyWatch {
    MediaKey keys;
    bool functionKeys = false;

    bool operator==(const MediaKeyWatch &) const = default;
};

// Where media keys come from. A running source holds the watched keys: the
// desktop and the focused window never see them, and each transition of one
// reaches the callback on the source's own thread.
class MediaKeySource {
public:
    // One transition of a watched key.
    struct Event {
        MediaKey key; // exactly one member
        bool pressed = false;
        bool repeat = false; // an auto-repeat of a held key (pressed is true)
        // Absent when the source cannot tell which modifiers are down.
        std::optional<KeyModifiers> modifiers;

        bool operator==(const Event &) const = default;
    };
    // Runs on the source's thread and returns quickly.
    using Callback = std::function<void(const Event &)>;

    virtual ~MediaKeySource() = default;

    // Takes the keys and starts reading; false when the desktop would not
    // hand them over (no display, held by another client, no thread to read
    // on), and then nothing is held and nothing runs. Each reason is logged.
    [[nodiscard]] virtual bool start(const MediaKeyWatch &watch, Callback callback) = 0;
    // Watches another set of keys while running, from the thread that
    // started it: gives back only the keys that left and takes only the
    // ones that came, so a key in both watches is never let go and the
    // reading goes on. When refused, the old watch stays as it was; a source
    // that is not running refuses.
    [[nodiscard]] virtual bool changeWatch(const MediaKeyWatch &watch) = 0;
    // Stops reading and gives every key back; safe to call more than once.
    virtual void stop() = 0;

    // The app chooses the backend once, where it puts itself together.
    using Factory = std::function<std::unique_ptr<MediaKeySource>()>;
};

} // namespace orvane
