/*
 * Translates key codes and modifier bits between the stored Carbon form and X by searching two
 * constant tables. Each table serves both directions, so a row added once works for recording and
 * for grabbing. Key lookups answer none for what the table lacks; the modifier directions differ
 * in how they treat unknown bits.
 */
#include "Platform/Shortcuts/ShortcutCodes.h"

#include "Platform/Shortcuts/Shortcut.h"

#include <utility>

namespace orvane::ShortcutCodes {

namespace {

// Lookups take the first match from either side, so a code or a keysym should stand in one row
// only. Printable keys use their character as keysym, since X's Latin-1 keysyms equal the
// character codes. Keypad digits have keysyms of their own: keypad 1 is 0xFFB1, not '1', and so
// stays apart from the digit row.
struct KeyEntry {
    int carbon;
    quint32 keysym;
};

// Mac virtual key codes and the keysym of the key in the same place.
constexpr KeyEntry keyTable[] = {
    {0x00, 'a'},        {0x01, 's'},        {0x02, 'd'},        {0x03, 'f'},    {0x04, 'h'},    {0x05, 'g'},
    {0x06, 'z'},        {0x07, 'x'},        {0x08, 'c'},        {0x09, 'v'},    {0x0B, 'b'},    {0x0C, 'q'},
    {0x0D, 'w'},        {0x0E, 'e'},        {0x0F, 'r'},        {0x10, 'y'},    {0x11, 't'},    {0x12, '1'},
    {0x13, '2'},        {0x14, '3'},        {0x15, '4'},        {0x16, '6'},    {0x17, '5'},    {0x18, '='},
    {0x19, '9'},        {0x1A, '7'},        {0x1B, '-'},        {0x1C, '8'},    {0x1D, '0'},    {0x1E, ']'},
    {0x1F, 'o'},        {0x20, 'u'},        {0x21, '['},        {0x22, 'i'},    {0x23, 'p'},    {0x25, 'l'},
    {0x26, 'j'},        {0x27, '\''},       {0x28, 'k'},        {0x29, ';'},    {0x2A, '\\'},   {0x2B, ','},
    {0x2C, '/'},        {0x2D, 'n'},        {0x2E, 'm'},        {0x2F, '.'},    {0x31, ' '},    {0x32, '`'},
    {0x24, 0xFF0D}, // Return
    {0x30, 0xFF09}, // Tab
    {0x33, 0xFF08}, // Delete: BackSpace
    {0x35, 0xFF1B}, // Escape
    {0x72, 0xFF63}, // Help: Insert, in its place
    {0x73, 0xFF50},     {0x77, 0xFF57}, // Home, End
    {0x74, 0xFF55},     {0x79, 0xFF56}, // Page Up, Page Down
    {0x75, 0xFFFF}, // Forward Delete: Delete
    {0x7B, 0xFF51},     {0x7C, 0xFF53},     {0x7D, 0xFF54},     {0x7E, 0xFF52}, // arrows: left, right, down, up
    {0x7A, 0xFFBE},     {0x78, 0xFFBF},     {0x63, 0xFFC0},     {0x76, 0xFFC1}, // F1-F4
    {0x60, 0xFFC2},     {0x61, 0xFFC3},     {0x62, 0xFFC4},     {0x64, 0xFFC5}, // F5-F8
    {0x65, 0xFFC6},     {0x6D, 0xFFC7},     {0x67, 0xFFC8},     {0x6F, 0xFFC9}, // F9-F12
    {0x69, 0xFFCA},     {0x6B, 0xFFCB},     {0x71, 0xFFCC},     {0x6A, 0xFFCD}, // F13-F16
    {0x40, 0xFFCE},     {0x4F, 0xFFCF},     {0x50, 0xFFD0},     {0x5A, 0xFFD1}, // F17-F20
    {0x52, 0xFFB0},     {0x53, 0xFFB1},     {0x54, 0xFFB2},     {0x55, 0xFFB3}, {0x56, 0xFFB4}, // keypad 0-4
    {0x57, 0xFFB5},     {0x58, 0xFFB6},     {0x59, 0xFFB7},     {0x5B, 0xFFB8}, {0x5C, 0xFFB9}, // keypad 5-9
    {0x41, 0xFFAE},     {0x43, 0xFFAA},     {0x45, 0xFFAB},     {0x4B, 0xFFAF}, // keypad . * + /
    {0x4C, 0xFF8D},     {0x4E, 0xFFAD},     {0x51, 0xFFBD}, // keypad Enter - =
    {0x48, 0x1008FF13}, {0x49, 0x1008FF11}, {0x4A, 0x1008FF12}, // volume up, down, mute
};

constexpr std::pair<int, quint8> modifierTable[] = {
    {CarbonModifier::shift, Role::shift},
    {CarbonModifier::control, Role::control},
    {CarbonModifier::option, Role::alt},
    {CarbonModifier::command, Role::super},
};

} // namespace

std::optional<quint32> keysym(int carbonKeyCode)
{
    for (const KeyEntry &e : keyTable)
        if (e.carbon == carbonKeyCode)
            return e.keysym;
    return std::nullopt;
}

std::optional<int> carbonKeyCode(quint32 keysym)
{
    // The table holds lower-case letters only, but X reports an upper-case keysym when Shift is
    // applied. 'A' (0x41) becomes 'a' (0x61) and gives code 0x00. Other shifted symbols are not
    // folded: '!' gives none, though '1' gives 0x12.
    if (keysym >= 'A' && keysym <= 'Z')
        keysym += 'a' - 'A';
    for (const KeyEntry &e : keyTable)
        if (e.keysym == keysym)
            return e.carbon;
    return std::nullopt;
}

std::optional<quint8> roles(int carbonModifiers)
{
    quint8 out = 0;
    // Each known bit is cleared once translated, so what remains is unknown. 0x1100 gives control
    // | super, 10, with nothing left; 0x101 leaves 1 and gives none. No modifiers at all is a
    // valid 0, not none.
    for (const auto &[bit, role] : modifierTable) {
        if (carbonModifiers & bit) {
            out |= role;
            carbonModifiers &= ~bit;
        }
    }
    if (carbonModifiers != 0)
        return std::nullopt;
    return out;
}

// The reverse of roles(): 10 gives 0x1000 | 0x100, 0x1100. Role bits outside the table are dropped
// silently, where roles() would refuse.
int carbonModifiers(quint8 roles)
{
    int out = 0;
    for (const auto &[bit, role] : modifierTable)
        if (roles & role)
            out |= bit;
    return out;
}

} // namespace orvane::ShortcutCodes
