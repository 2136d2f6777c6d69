/*
 * Pins down the stored text of a shortcut and the translation between Mac codes and X keysyms or
 * modifier roles. The first tests write and read shortcuts directly and through the settings
 * store, where malformed data has to read as no shortcut. The rest run tables through both
 * directions of the code mapping.
 */
#include "Platform/Shortcuts/Shortcut.h"
#include "Platform/Shortcuts/ShortcutCodes.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

TEST(Shortcut, StoredFormIsTheJsonTextOfBothCodes)
{
    const Shortcut s{0x28, CarbonModifier::control | CarbonModifier::shift};
    // The key code 0x28 is 40 in decimal, and control (4096) plus shift (512) gives 4608.
    EXPECT_EQ(s.toJsonText(), R"({"carbonKeyCode":40,"carbonModifiers":4608})");
    EXPECT_EQ(Shortcut::fromJsonText(s.toJsonText()), s);
    EXPECT_EQ(Shortcut::fromSetting(*s.toSetting()), s);
}

TEST(Shortcut, AnythingElseReadsAsNoShortcut)
{
    // These fail for different reasons: no JSON object, a missing field, a string or null for a
    // number, a fraction, and 1e12, which is beyond the range of a 32-bit int.
    const char *bad[] = {
        "",
        "not json",
        "[40, 4608]",
        R"({"carbonKeyCode":40})",
        R"({"carbonModifiers":256})",
        R"({"carbonKeyCode":"40","carbonModifiers":256})",
        R"({"carbonKeyCode":40.5,"carbonModifiers":256})",
        R"({"carbonKeyCode":1e12,"carbonModifiers":256})",
        R"({"carbonKeyCode":null,"carbonModifiers":256})",
    };
    for (const char *text : bad)
        EXPECT_EQ(Shortcut::fromJsonText(text), std::nullopt) << text;
    // Stored as an object instead of its text.
    EXPECT_EQ(Shortcut::fromSetting(QJsonObject{{"carbonKeyCode", 40}, {"carbonModifiers", 256}}), std::nullopt);
}

TEST(Shortcut, TheKeyIsTheNameAndAbsentMeansNone)
{
    // An empty config folder of the test's own makes the first read find nothing.
    TempConfigHome home;
    const auto key = shortcutKey("increaseKeyboardBrightness");
    EXPECT_EQ(key.get(), std::nullopt);
    key.set(Shortcut{0x7E, CarbonModifier::option});
    EXPECT_EQ(SettingsStore::standard().value("increaseKeyboardBrightness"),
              QJsonValue(R"({"carbonKeyCode":126,"carbonModifiers":2048})"));
    // Written past the typed key, straight into the store, so the next get() has to parse text
    // that set() would not produce.
    SettingsStore::standard().setValue("increaseKeyboardBrightness", QJsonValue("{broken"));
    EXPECT_EQ(key.get(), std::nullopt);
}

TEST(ShortcutCodes, KeysMapBothWays)
{
    struct Case {
        int carbon;
        quint32 keysym;
    } cases[] = {
        {0x00, 'a'},    {0x28, 'k'},    {0x12, '1'},    {0x1D, '0'},    {0x18, '='},    {0x32, '`'},
        {0x31, ' '},    {0x24, 0xFF0D}, {0x35, 0xFF1B}, {0x33, 0xFF08}, {0x75, 0xFFFF}, {0x7E, 0xFF52},
        {0x7A, 0xFFBE}, {0x6B, 0xFFCB}, {0x5A, 0xFFD1}, {0x52, 0xFFB0}, {0x5C, 0xFFB9}, {0x4C, 0xFF8D},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ShortcutCodes::keysym(c.carbon), c.keysym) << std::hex << c.carbon;
        EXPECT_EQ(ShortcutCodes::carbonKeyCode(c.keysym), c.carbon) << std::hex << c.keysym;
    }
    // Capital K leads to the same key as small k. It stays out of the table because the way back
    // yields the small letter.
    EXPECT_EQ(ShortcutCodes::carbonKeyCode('K'), 0x28);
    // Unknown both ways: ISO section key, a code past the table, a keysym with no Mac key.
    EXPECT_EQ(ShortcutCodes::keysym(0x0A), std::nullopt);
    EXPECT_EQ(ShortcutCodes::keysym(0x80), std::nullopt);
    EXPECT_EQ(ShortcutCodes::keysym(-1), std::nullopt);
    EXPECT_EQ(ShortcutCodes::carbonKeyCode(0xFF13), std::nullopt); // Pause
}

TEST(ShortcutCodes, ModifierBitsMapBothWaysAndUnknownBitsRefuse)
{
    using namespace ShortcutCodes;
    // Zero is a valid answer meaning no modifiers, unlike nullopt. One unknown bit refuses the
    // whole value, even next to a known one such as shift.
    struct Case {
        int carbon;
        std::optional<quint8> roles;
    } cases[] = {
        {0, 0},
        {CarbonModifier::command, Role::super},
        {CarbonModifier::shift, Role::shift},
        {CarbonModifier::option, Role::alt},
        {CarbonModifier::control, Role::control},
        {CarbonModifier::command | CarbonModifier::shift | CarbonModifier::option | CarbonModifier::control,
         Role::super | Role::shift | Role::alt | Role::control},
        {0x400, std::nullopt}, // Caps Lock
        {CarbonModifier::shift | 0x20000, std::nullopt}, // a bit nobody records
    };
    for (const auto &c : cases) {
        EXPECT_EQ(roles(c.carbon), c.roles) << std::hex << c.carbon;
        // A refused value has no roles to translate back.
        if (c.roles) {
            EXPECT_EQ(carbonModifiers(*c.roles), c.carbon);
        }
    }
}
