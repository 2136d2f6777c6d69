/*
 * Turns an X error into text by using its code as the index into a table of names.
 */
#include "Platform/Xcb/Xcb.h"

#include <array>

namespace orvane::Xcb {

QString errorName(const xcb_generic_error_t &error)
{
    // The core protocol's errors, by code.
    static constexpr std::array<const char *, 18> names = {
        nullptr,     "BadRequest", "BadValue",    "BadWindow",   "BadPixmap", "BadAtom",
        "BadCursor", "BadFont",    "BadMatch",    "BadDrawable", "BadAccess", "BadAlloc",
        "BadColor",  "BadGC",      "BadIDChoice", "BadName",     "BadLength", "BadImplementation",
    };
    // Entry 0 is null, so code 0 gives the number just as codes from 18 up do; code 10 gives
    // "BadAccess".
    if (error.error_code < names.size() && names[error.error_code])
        return QString::fromLatin1(names[error.error_code]);
    return QStringLiteral("X error %1").arg(error.error_code);
}

} // namespace orvane::Xcb
