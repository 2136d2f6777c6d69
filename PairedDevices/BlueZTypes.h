#pragma once

#include <QDBusObjectPath>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

namespace orvane {

// The answer of org.freedesktop.DBus.ObjectManager.GetManagedObjects,
// a{oa{sa{sv}}}: per object, per interface, its properties.
using DBusInterfaceProperties = QMap<QString, QVariantMap>;
using DBusManagedObjects = QMap<QDBusObjectPath, DBusInterfaceProperties>;

// Registers the two types with Qt D-Bus; safe to call more than once.
void registerBlueZTypes();

} // namespace orvane

Q_DECLARE_METATYPE(orvane::DBusInterfaceProperties)
Q_DECLARE_METATYPE(orvane::DBusManagedObjects)
