#pragma once

#include "Platform/Settings/Key.h"

#include <QString>

#include <functional>

namespace orvane {

// Migration lines ("Migrating <old key>") go to standard output, not to the
// log. Tests capture them here; nullptr restores standard output.
void setMigrationOutput(std::function<void(const QString &)> output);
void printMigration(const QString &oldKeyName);

// Moves a setting to a new key: if the old key holds a value, prints the
// migration line, writes the value (or what transform makes of it) to the new
// key and removes the old entry. Only the persistent layer is read.
template <class U, class T, class Transform>
void migrateSetting(const OptionalKey<U> &oldKey, const Key<T> &newKey, Transform transform)
{
    const auto old = oldKey.persistent();
    if (!old)
        return;
    printMigration(oldKey.name());
    newKey.set(transform(*old));
    oldKey.reset();
}

template <class T>
void migrateSetting(const OptionalKey<T> &oldKey, const Key<T> &newKey)
{
    migrateSetting(oldKey, newKey, [](const T &v) { return v; });
}

// The new value is one property of the old one.
template <class U, class T>
void migrateSetting(const OptionalKey<U> &oldKey, const Key<T> &newKey, T U::*property)
{
    migrateSetting(oldKey, newKey, [property](const U &v) { return v.*property; });
}

} // namespace orvane
