/*
 * Reads key commands written as words, from separate fields or from a command line, and answers
 * with either the parsed words or one sentence saying what is wrong. The command line reader
 * collects its options as text and leaves their meaning to parse(), so both ways in accept the
 * same names. The first problem met ends the reading. Word views are passed along without copying,
 * so the caller's text must outlive the call, while messages are strings of their own.
 */
#include "Platform/KeySource/KeyWords.h"

#include <algorithm>

namespace orvane::KeyWords {

namespace {
// Longer words than any name are refused without being echoed in full.
constexpr std::size_t longestName = 24;

// A word of up to 24 bytes is shown whole; a longer one is cut and gets an ellipsis.
std::string shown(std::string_view word)
{
    if (word.size() <= longestName)
        return std::string(word);
    // Cut at the start of a character, never inside one.
    std::size_t end = longestName;
    // Bytes of the form 10xxxxxx continue a UTF-8 character. If a two-byte character fills bytes
    // 23 and 24, the cut moves from 24 back to 23 and leaves that character out whole.
    while (end > 0 && (static_cast<unsigned char>(word[end]) & 0xC0) == 0x80)
        --end;
    return std::string(word.substr(0, end)) + "\u2026";
}

std::string quoted(std::string_view word)
{
    return "\"" + shown(word) + "\"";
}
} // namespace

// Takes a pointer and a count, so arrays of different sizes can share it. A count of 0 gives an
// empty text.
std::string joined(const std::string_view *first, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += (i ? ", " : "") + std::string(first[i]);
    return text;
}

// Checks the key first, then the modifiers, then the transition, so with several wrong words the
// message is about the earliest of these. Matching is exact, and an empty key is unknown.
std::variant<Words, std::string> parse(std::string_view key, const std::vector<std::string_view> &modifierList,
                                       std::string_view transition)
{
    Words words;
    const auto named = std::find_if(keys.begin(), keys.end(), [&](const KeyName &k) { return k.name == key; });
    if (named == keys.end()) {
        std::array<std::string_view, keys.size()> names;
        std::transform(keys.begin(), keys.end(), names.begin(), [](const KeyName &k) { return k.name; });
        return "unknown key " + quoted(key) + " (" + joined(names.data(), names.size()) + ")";
    }
    words.key = named->bit;
    // Counts the words as given, repeats included, before looking at them: nine times "shift" is
    // refused.
    if (modifierList.size() > 8)
        return "too many modifiers (" + std::to_string(modifierList.size()) + ")";
    for (const std::string_view name : modifierList) {
        // The alias is used for the lookup alone; a message quotes the word as it was written.
        const std::string_view canonical = name == "ctrl" ? std::string_view("control") : name;
        const auto found = std::find(modifiers.begin(), modifiers.end(), canonical);
        if (found == modifiers.end())
            return "unknown modifier " + quoted(name) + " (" + joined(modifiers.data(), modifiers.size()) + ")";
        // The place in the list gives the bit: places 0 and 2 give 1 | 4 = 5. A repeated modifier
        // sets the same bit again and changes nothing.
        words.modifiers |= static_cast<std::uint8_t>(1u << (found - modifiers.begin()));
    }
    if (transition.empty())
        return words;
    const auto found = std::find(transitions.begin(), transitions.end(), transition);
    if (found == transitions.end())
        return "unknown transition " + quoted(transition) + " (" + joined(transitions.data(), transitions.size()) + ")";
    // The place in the list becomes the enum value, so the list and the enum must keep the same
    // order.
    words.transition = static_cast<Transition>(found - transitions.begin());
    return words;
}

// An empty text gives no items, but empty items between or after commas are kept: "shift," gives
// "shift" and "", and parse() then refuses the empty one as unknown.
std::vector<std::string_view> splitList(std::string_view list)
{
    std::vector<std::string_view> items;
    if (list.empty())
        return items;
    for (;;) {
        const std::size_t comma = list.find(',');
        // Without a comma left, comma is npos and substr takes the whole rest, which is the last
        // item.
        items.push_back(list.substr(0, comma));
        if (comma == std::string_view::npos)
            return items;
        list.remove_prefix(comma + 1);
    }
}

std::variant<Arguments, std::string> parseArguments(const std::vector<std::string_view> &arguments)
{
    std::string_view key, modifierList, transition;
    bool haveKey = false, haveModifiers = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // Takes an option's value from "--key=mute" or from the argument after it, and moves i
        // past that one. The next argument is taken whatever it looks like: "--key --press" makes
        // "--press" the key. Returns an empty string on success. The seen flag, not the text,
        // marks a repeat, so "--key=" counts as given.
        const auto value = [&](std::string_view option, std::string_view &into, bool &seen) -> std::string {
            if (seen)
                return "give one " + std::string(option) + " at a time";
            seen = true;
            if (argument.size() > option.size() && argument[option.size()] == '=') {
                into = argument.substr(option.size() + 1);
                return {};
            }
            if (i + 1 >= arguments.size())
                return std::string(option) + " needs a value";
            into = arguments[++i];
            return {};
        };
        // Wants the end of the word or '=' right after the name, so "--keys" is not taken for
        // "--key".
        const auto is = [&](std::string_view option) {
            return argument == option
                || (argument.size() > option.size() && argument.substr(0, option.size()) == option
                    && argument[option.size()] == '=');
        };
        std::string problem;
        // Help wins over whatever follows it, but a mistake in an earlier argument has already
        // been reported.
        if (argument == "-h" || argument == "--help")
            return Arguments{true, {}};
        if (is("--modifiers")) {
            problem = value("--modifiers", modifierList, haveModifiers);
        } else if (is("--key")) {
            problem = value("--key", key, haveKey);
        } else if (argument == "--press" || argument == "--release") {
            // A second --press is refused here as well, since the test is whether a transition was
            // already chosen.
            if (!transition.empty())
                return std::string("give --press or --release, not both");
            // Dropping the two dashes leaves "press" or "release", the words parse() looks up.
            transition = argument.substr(2);
        } else if (argument.size() > 1 && argument[0] == '-') {
            return "unknown option " + quoted(argument);
        } else if (haveKey) {
            return "unexpected argument " + quoted(argument) + " (one key at a time)";
        } else {
            key = argument;
            // Shared with --key, so a bare key and the option cannot both be given, in either
            // order.
            haveKey = true;
        }
        if (!problem.empty())
            return problem;
    }
    if (!haveKey)
        return std::string("which key? e.g. volume-up");
    // Without --modifiers the list is empty, and without --press or --release so is the
    // transition, which leaves the defaults of Words.
    const auto parsed = parse(key, splitList(modifierList), transition);
    if (const std::string *why = std::get_if<std::string>(&parsed))
        return *why;
    return Arguments{false, std::get<Words>(parsed)};
}

} // namespace orvane::KeyWords
