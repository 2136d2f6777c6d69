#pragma once

// The words of a media key as a desktop's key binding writes them, in plain
// C++: the key launcher (orvane-key) links no Qt, so that a key costs the
// start of a small process only.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvane::KeyWords {

// Where the running app takes them: the method Key(s key, as modifiers,
// s transition) of this object and interface, under the app's bus name on
// the session bus.
inline constexpr const char *busName = "com.plovix.Orvane";
inline constexpr const char *objectPath = "/com/plovix/Orvane/Keys";
inline constexpr const char *interfaceName = "com.plovix.Orvane.Keys";

enum class Transition {
    tap, // pressed and released
    press, // pressed; held until a release comes
    release
};

struct KeyName {
    std::string_view name;
    std::int64_t bit; // the MediaKey member's bit
};

// Every media key once, in the order of the usage text.
inline constexpr std::array<KeyName, 12> keys = {{
    {"volume-up", 128},
    {"volume-down", 256},
    {"mute", 512},
    {"brightness-up", 32},
    {"brightness-down", 64},
    {"keyboard-light-up", 1024},
    {"keyboard-light-down", 2048},
    {"play-pause", 1},
    {"next", 4},
    {"previous", 2},
    {"fast-forward", 16},
    {"rewind", 8},
}};
// The modifier at index i has the bit 1 << i (KeyModifiers' bits).
inline constexpr std::array<std::string_view, 4> modifiers = {"shift", "control", "alt", "super"};
inline constexpr std::array<std::string_view, 3> transitions = {"tap", "press", "release"};

struct Words {
    std::int64_t key = 0;
    std::uint8_t modifiers = 0;
    Transition transition = Transition::tap;

    bool operator==(const Words &) const = default;
};

// The key, or what is wrong with its words (UTF-8). Names are matched as
// written (lower case); "ctrl" stands for "control". An empty transition is
// a tap.
std::variant<Words, std::string> parse(std::string_view key, const std::vector<std::string_view> &modifierList,
                                       std::string_view transition = {});

// "shift,alt" → {"shift", "alt"}; an empty list → none.
std::vector<std::string_view> splitList(std::string_view list);

// "volume-up, volume-down, …": the names joined for a usage text.
std::string joined(const std::string_view *first, std::size_t count);

// A key launcher's arguments (without the program's name):
//   KEY [--modifiers LIST] [--press | --release]
// also written --modifiers=LIST, or with the key as --key KEY.
struct Arguments {
    bool help = false;
    Words words;
};
std::variant<Arguments, std::string> parseArguments(const std::vector<std::string_view> &arguments);

} // namespace orvane::KeyWords
