/*
 * Checks the modifier masks first against hand-made maps and keyboards, which need no server, and
 * then against a real X server if one can be reached. The first test feeds modifierMasks()
 * directly, and the second goes through readModifierMasks(), which asks the server for the same
 * inputs.
 */
#include "Platform/Xcb/XcbKeys.h"

#include <gtest/gtest.h>

#include <map>

using namespace orvane;
using namespace orvane::XcbKeys;

namespace {

constexpr quint32 altL = 0xFFE9, metaL = 0xFFE7, superL = 0xFFEB, numLock = 0xFF7F;
// The bit is the row's index in the modifier map, so Mod1, in row 3, is 1 << 3.
constexpr quint16 mod1 = 1 << 3, mod2 = 1 << 4, mod3 = 1 << 5, mod4 = 1 << 6;

// Eight rows of two keycodes: Shift, Lock, Control, Mod1 to Mod5.
ModifierMap mapOf(std::map<int, std::vector<quint8>> rows)
{
    // Two slots in each of eight rows make 16, and unfilled slots stay 0. A row given more than
    // two codes would spill into the next.
    ModifierMap map{2, std::vector<quint8>(16, 0)};
    for (const auto &[row, codes] : rows)
        for (size_t i = 0; i < codes.size(); ++i)
            map.keycodes[row * 2 + i] = codes[i];
    return map;
}

KeycodesOf keyboard(std::map<quint32, std::vector<quint8>> keys)
{
    return [keys](quint32 keysym) {
        // A keysym that is not listed has no keycodes, as with Alt_R in every case below.
        const auto it = keys.find(keysym);
        return it == keys.end() ? std::vector<quint8>{} : it->second;
    };
}

} // namespace

TEST(XcbKeys, ModifierMasksFollowTheKeysOnTheModifierRows)
{
    const auto usual = keyboard({{altL, {64}}, {metaL, {205}}, {superL, {133}}, {numLock, {77}}});
    struct Case {
        const char *what;
        ModifierMap map;
        KeycodesOf keys;
        ModifierMasks masks;
    } cases[] = {
        {"the usual keyboard", mapOf({{3, {64, 205}}, {4, {77}}, {6, {133}}}), usual, {mod1, mod4, mod2}},
        {"no Super and no Num Lock on a modifier", mapOf({{3, {64}}}), usual, {mod1, 0, 0}},
        // Alt is where an Alt key is; Meta only stands in when no Alt key is on a modifier.
        {"Alt and Meta apart", mapOf({{3, {205}}, {5, {64}}}), usual, {mod3, 0, 0}},
        {"only Meta", mapOf({{5, {205}}}), usual, {mod3, 0, 0}},
        {"a second key typing Alt", mapOf({{3, {108}}}), keyboard({{altL, {64, 108}}}), {mod1, 0, 0}},
        {"Shift, Lock and Control rows are no ModN", mapOf({{0, {64}}, {2, {133}}}), usual, {0, 0, 0}},
        {"a map too short for its rows", ModifierMap{2, {0, 0, 64}}, usual, {0, 0, 0}},
        {"no keycodes per modifier", ModifierMap{0, {}}, usual, {0, 0, 0}},
    };
    // In "Alt and Meta apart", Meta's 205 is in row 3 and Alt's 64 in row 5. Alt_L is looked up
    // before Meta_L, so the result is 1 << 5, mod3.
    for (const auto &c : cases)
        EXPECT_EQ(modifierMasks(c.map, c.keys), c.masks) << c.what;
}

TEST(XcbKeys, TheServersKeyboardHasAltSuperAndNumLockWhereXvfbPutsThem)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    // xcb_connect() returns an object even on failure, and that too must be disconnected.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        GTEST_SKIP() << "no X server: DISPLAY is unset or unreachable";
    }
    xcb_key_symbols_t *syms = xcb_key_symbols_alloc(c);
    ASSERT_TRUE(syms);
    const auto masks = readModifierMasks(c, syms);
    // The symbol table uses the connection, so it goes first. The masks are plain values and
    // outlive both.
    xcb_key_symbols_free(syms);
    xcb_disconnect(c);
    ASSERT_TRUE(masks);
    EXPECT_EQ(*masks, (ModifierMasks{mod1, mod4, mod2}));
}
