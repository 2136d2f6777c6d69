/*
 * Checks how the launcher's arguments become a key bit, a modifier mask and a transition, or a
 * text that says what is wrong. The table goes through parseArguments, the cutting of a long word
 * through parse, and the last test reads the keys table itself. Keys and modifiers are plain
 * numbers at this level, so the rows spell out their bits, such as 128 for volume-up and 1 | 4 for
 * shift with alt.
 */
#include "Platform/KeySource/KeyWords.h"

#include <gtest/gtest.h>

#include <optional>

using namespace orvane;
using KeyWords::Transition;
using KeyWords::Words;

namespace {

// The key launcher's argument vector: what it asks for, or what is wrong.
struct ArgumentsCase {
    // The views point into string literals, which outlive the table.
    std::vector<std::string_view> arguments;
    std::optional<Words> words; // none: refused (or help)
    std::string errorPart = {};
    bool help = false;
};

TEST(KeyWords, TheLaunchersArgumentsNameOneKeyItsModifiersAndItsHalfOrWhatIsWrong)
{
    const ArgumentsCase cases[] = {
        {{"volume-up"}, Words{128, 0, Transition::tap}},
        {{"--key", "mute"}, Words{512, 0, Transition::tap}},
        {{"--key=next"}, Words{4, 0, Transition::tap}},
        {{"volume-down", "--modifiers", "shift,alt"}, Words{256, 1 | 4, Transition::tap}},
        {{"--modifiers=ctrl,super", "brightness-up"}, Words{32, 2 | 8, Transition::tap}},
        {{"volume-up", "--modifiers", ""}, Words{128, 0, Transition::tap}},
        {{"play-pause", "--press"}, Words{1, 0, Transition::press}},
        {{"--release", "keyboard-light-down"}, Words{2048, 0, Transition::release}},
        {{"--help"}, std::nullopt, {}, true},
        {{"volume-up", "-h"}, std::nullopt, {}, true},
        // Refused.
        {{}, std::nullopt, "which key?"},
        {{"volume-up", "mute"}, std::nullopt, "unexpected argument \"mute\""},
        {{"--key", "volume-up", "--key", "mute"}, std::nullopt, "give one --key at a time"},
        {{"volume-up", "--modifiers"}, std::nullopt, "--modifiers needs a value"},
        {{"volume-up", "--modifiers", "shift", "--modifiers", "alt"}, std::nullopt, "give one --modifiers"},
        {{"volume-up", "--press", "--release"}, std::nullopt, "not both"},
        {{"volume-up", "--repeat"}, std::nullopt, "unknown option \"--repeat\""},
        {{"volume-up", "--keyboard"}, std::nullopt, "unknown option \"--keyboard\""},
        {{"VolumeUp"}, std::nullopt, "unknown key \"VolumeUp\" (volume-up, volume-down, mute,"},
        {{"volume-up", "--modifiers", "shift,,alt"}, std::nullopt, "unknown modifier \"\""},
        {{"volume-up", "--modifiers", "shift,hyper"}, std::nullopt, "unknown modifier \"hyper\" (shift, control, alt, super)"},
    };
    for (const ArgumentsCase &c : cases) {
        std::string trace;
        for (const std::string_view argument : c.arguments)
            trace += std::string(argument) + " ";
        SCOPED_TRACE(trace);
        const auto parsed = KeyWords::parseArguments(c.arguments);
        // Help is an accepted answer although it carries no words, so only a row with neither
        // words nor help expects a refusal.
        if (c.words || c.help) {
            ASSERT_TRUE(std::holds_alternative<KeyWords::Arguments>(parsed)) << std::get<std::string>(parsed);
            // Compared for rows with words too, where help must be false.
            EXPECT_EQ(std::get<KeyWords::Arguments>(parsed).help, c.help);
            if (c.words) {
                EXPECT_EQ(std::get<KeyWords::Arguments>(parsed).words, *c.words);
            }
        } else {
            ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
            EXPECT_NE(std::get<std::string>(parsed).find(c.errorPart), std::string::npos) << std::get<std::string>(parsed);
        }
    }
}

// A long word is echoed cut short, and never inside a character.
TEST(KeyWords, ALongWordIsCutAtACharactersStart)
{
    std::string word = std::string(23, 'x') + "\u00e9\u00e9\u00e9"; // é is two bytes: the 24th byte is inside one
    const auto parsed = KeyWords::parse(word, {});
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    // The first é fills bytes 24 and 25, so a cut at 24 would keep half of it. The cut moves back
    // to 23, and the ellipsis follows the last x directly.
    EXPECT_NE(std::get<std::string>(parsed).find("\"" + std::string(23, 'x') + "\u2026\""), std::string::npos)
        << std::get<std::string>(parsed);
}

TEST(KeyWords, EveryKeyHasOneNameAndOneBit)
{
    std::int64_t bits = 0;
    for (const KeyWords::KeyName &key : KeyWords::keys) {
        // Clearing the lowest set bit must leave nothing: 8 & 7 is 0, while 6 & 5 leaves 4. A zero
        // bit passes here but fails the sum after the loop.
        EXPECT_EQ(key.bit & (key.bit - 1), 0) << key.name << ": one bit";
        EXPECT_EQ(bits & key.bit, 0) << key.name;
        bits |= key.bit;
    }
    // The bits must fill the low end without a gap: three keys would need 1 | 2 | 4 = 7, which is
    // (1 << 3) - 1.
    EXPECT_EQ(bits, (1 << KeyWords::keys.size()) - 1);
}

} // namespace
