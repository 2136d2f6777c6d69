#pragma once

#include <QtGlobal>

#include <optional>

namespace orvane {

// The one table between a stored shortcut's codes and X: Mac virtual key
// codes (ANSI layout positions) to X keysyms, and Carbon modifier bits to
// the modifier roles X reports. Both ways, so that a recorder can store what
// it sees and a grab can find what was stored.
namespace ShortcutCodes {

// The roles of X's modifiers; which ModN mask holds Alt or Super is the
// keyboard's business.
namespace Role {
inline constexpr quint8 shift = 1;
inline constexpr quint8 control = 2;
inline constexpr quint8 alt = 4; // Option
inline constexpr quint8 super = 8; // Command
} // namespace Role

std::optional<quint32> keysym(int carbonKeyCode);
// Letters in either case give the same code.
std::optional<int> carbonKeyCode(quint32 keysym);

// None when bits other than Command, Shift, Option and Control are set.
std::optional<quint8> roles(int carbonModifiers);
int carbonModifiers(quint8 roles);

} // namespace ShortcutCodes

} // namespace orvane
