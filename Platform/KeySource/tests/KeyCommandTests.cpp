/*
 * Runs KeyCommand::parse over a table of words and checks each answer, then walks keyNames() to
 * see that the names and MediaKey::members() cover the same keys. Both tests read the result of
 * parse as a variant: a KeyCommand when the words were taken, a QString when they were refused.
 */
#include "Platform/KeySource/KeyCommand.h"

#include <gtest/gtest.h>

using namespace orvane;
using Transition = KeyCommand::Transition;

namespace {

struct ParseCase {
    QString key;
    QStringList modifiers;
    QString transition;
    std::optional<KeyCommand> command; // none: refused
    QString errorPart = {}; // what the refusal names
};

TEST(KeyCommand, ParsesKeysModifiersAndTransitionsAndNamesWhatIsWrong)
{
    const ParseCase cases[] = {
        {"volume-up", {}, {}, KeyCommand{MediaKey::volumeUp, {}, Transition::tap}},
        {"keyboard-light-down", {}, "tap", KeyCommand{MediaKey::keyboardBrightnessDown, {}, Transition::tap}},
        {"play-pause", {}, "press", KeyCommand{MediaKey::playPause, {}, Transition::press}},
        {"brightness-up", {}, "release", KeyCommand{MediaKey::brightnessUp, {}, Transition::release}},
        {"volume-down",
         {"shift", "alt"},
         {},
         KeyCommand{MediaKey::volumeDown, {KeyModifiers::shift | KeyModifiers::alt}, Transition::tap}},
        {"mute", {"ctrl", "super"}, {}, KeyCommand{MediaKey::mute, {KeyModifiers::control | KeyModifiers::super}}},
        {"mute", {"shift", "shift"}, {}, KeyCommand{MediaKey::mute, {KeyModifiers::shift}}},
        // Refused: unknown or differently written words.
        {"volumeUp", {}, {}, std::nullopt, "unknown key \"volumeUp\""},
        {"Volume-Up", {}, {}, std::nullopt, "unknown key"},
        {"", {}, {}, std::nullopt, "unknown key \"\""},
        {"volume-up", {"hyper"}, {}, std::nullopt, "unknown modifier \"hyper\" (shift, control, alt, super)"},
        {"volume-up", {""}, {}, std::nullopt, "unknown modifier"},
        {"volume-up", {}, "hold", std::nullopt, "unknown transition \"hold\""},
        {"volume-up", QStringList(9, "shift"), {}, std::nullopt, "too many modifiers"},
        // A long word is cut in the message.
        {QString(1000, 'x'), {}, {}, std::nullopt, "unknown key \"xxxxxxxxxxxxxxxxxxxxxxxx…\""},
    };
    for (const ParseCase &c : cases) {
        // The 1000-character key is cut to 30 here, so a failing row stays readable; nine "shift"
        // words joined make 53 characters and fit whole.
        SCOPED_TRACE(c.key.left(30).toStdString() + " " + c.modifiers.join(",").left(60).toStdString() + " "
                     + c.transition.toStdString());
        const auto parsed = KeyCommand::parse(c.key, c.modifiers, c.transition);
        if (c.command) {
            // The streamed text is evaluated only when the assertion fails, which is when the
            // variant does hold a QString; otherwise std::get would throw.
            ASSERT_TRUE(std::holds_alternative<KeyCommand>(parsed)) << std::get<QString>(parsed).toStdString();
            EXPECT_EQ(std::get<KeyCommand>(parsed), *c.command);
        } else {
            ASSERT_TRUE(std::holds_alternative<QString>(parsed));
            EXPECT_TRUE(std::get<QString>(parsed).contains(c.errorPart)) << std::get<QString>(parsed).toStdString();
            // The refusal must not grow with the input: the 1000-character key may not come
            // through whole.
            EXPECT_LT(std::get<QString>(parsed).size(), 400);
        }
    }
}

TEST(KeyCommand, EveryMediaKeyHasOneName)
{
    MediaKey named;
    for (const auto &[key, name] : KeyCommand::keyNames()) {
        // Asked before the key is added, so a key listed under two names fails at its second name.
        EXPECT_FALSE(named.contains(key)) << name;
        named |= key;
        const auto parsed = KeyCommand::parse(QString::fromLatin1(name), {});
        ASSERT_TRUE(std::holds_alternative<KeyCommand>(parsed)) << name;
        EXPECT_EQ(std::get<KeyCommand>(parsed).key, key);
    }
    MediaKey all;
    for (const auto &[key, name] : MediaKey::members())
        all |= key;
    // Equality catches both sides: a member without a name is missing from named, and a named key
    // outside members() is one too many.
    EXPECT_EQ(named, all);
}

} // namespace
