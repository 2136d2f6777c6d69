/*
 * Reads a QVariant as a signed 64-bit integer by its stored type, so a text of digits gives no
 * value.
 */
#include "Platform/MediaRemote/MediaRemoteFramework.h"

#include <limits>

namespace orvane {

std::optional<qint64> infoInteger(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar: return v.toLongLong();
    case QMetaType::ULongLong:
        // From 2^63 on, the cast below would give a negative number.
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(v.toULongLong());
    default: return std::nullopt;
    }
}

} // namespace orvane
