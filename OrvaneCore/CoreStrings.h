#pragma once

#include <QCoreApplication>
#include <QString>

namespace orvane {

// A text of the core's string table: the English text is the key and the
// fallback when no translation is installed.
inline QString coreString(const char *english)
{
    return QCoreApplication::translate("OrvaneCore", english);
}

} // namespace orvane
