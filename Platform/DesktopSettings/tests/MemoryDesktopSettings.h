/*
 * Stands in for a real desktop, so that a test can see and steer what the code above it reads and
 * writes. Reading, writing and listing share one map keyed by the text that address() builds, and
 * a test may also fill that map directly.
 */
#pragma once

#include "Platform/DesktopSettings/DesktopSettings.h"

#include <QMap>

#include <functional>

namespace orvane {

// The desktop's settings as a map; every write is remembered in order.
class MemoryDesktopSettings final : public DesktopSettings {
public:
    static QString address(const DesktopSetting &s)
    {
        return DesktopSetting::storeName(s.store) + QLatin1Char(' ') + s.group + QLatin1Char(' ') + s.key;
    }

    std::optional<QString> read(const DesktopSetting &s) override
    {
        const auto it = values.find(address(s));
        return it == values.end() ? std::nullopt : std::optional<QString>(*it);
    }
    bool write(const DesktopSetting &s, const std::optional<QString> &value) override
    {
        // Logged before anything can refuse it, so a refused write appears here too. The hook then
        // runs while the map still holds the old value.
        writes << address(s) + QStringLiteral(" = ") + value.value_or(QStringLiteral("(reset)"));
        if (beforeWrite)
            beforeWrite();
        if (refuseWrites)
            return false;
        if (value)
            values[address(s)] = *value;
        else
            values.remove(address(s));
        return true;
    }
    QList<std::pair<QString, QString>> list(const DesktopSetting &under) override
    {
        QList<std::pair<QString, QString>> out;
        // The closing slash keeps siblings out: /plugins/plugin-5 lists
        // /plugins/plugin-5/show-notifications but not /plugins/plugin-50/show-notifications. The
        // section from the third word on drops store and group and leaves the key.
        const QString prefix = address(under) + QLatin1Char('/');
        for (auto it = values.begin(); it != values.end(); ++it)
            if (it.key().startsWith(prefix))
                out.append({it.key().section(QLatin1Char(' '), 2), it.value()});
        return out;
    }

    // "gsettings SCHEMA KEY" → value
    QMap<QString, QString> values;
    QStringList writes;
    bool refuseWrites = false;
    std::function<void()> beforeWrite;
};

} // namespace orvane
