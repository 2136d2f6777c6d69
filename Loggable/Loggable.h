#pragma once

#include "Loggable/Logger.h"

#include <QString>

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace orvane {

namespace detail {
// The type's own name, without namespaces or template arguments.
QString plainTypeName(const std::type_info &type);
} // namespace detail

// Gives a type a logger whose subsystem is the bundle identifier and whose
// category is the type's identifier followed by "SubSystem". A type may
// declare its own `static QString identifier()`; the logger follows it.
// QT_LOGGING_RULES names it "<subsystem>.<category>" (LogCategory).
//
//   class KeyManager : public QObject, public Loggable<KeyManager> { ... };
//   logger().info("...");   // category KeyManagerSubSystem
template <class Self>
struct Loggable {
    static QString identifier() { return detail::plainTypeName(typeid(Self)); }
    // A new logger on every read; nothing is cached.
    static Logger logger() { return Logger(AppIdentity::bundleIdentifier(), Self::identifier() + "SubSystem"); }
};

} // namespace orvane
