#pragma once

#include "Platform/Settings/Key.h"

#include <QJsonValue>
#include <QString>

#include <optional>

namespace orvane {

// Carbon's modifier bits, as a recorded shortcut stores them.
namespace CarbonModifier {
inline constexpr int command = 0x100;
inline constexpr int shift = 0x200;
inline constexpr int option = 0x800;
inline constexpr int control = 0x1000;
} // namespace CarbonModifier

// A recorded global shortcut in its stored form: a Mac virtual key code and
// Carbon modifier bits, kept in the standard settings as the JSON text
// {"carbonKeyCode":int,"carbonModifiers":int}. A stored text that is not
// that reads as no shortcut.
struct Shortcut {
    int carbonKeyCode = 0;
    int carbonModifiers = 0;

    QString toJsonText() const;
    static std::optional<Shortcut> fromJsonText(const QString &text);
    static std::optional<Shortcut> fromJson(const QJsonValue &json);

    std::optional<QJsonValue> toSetting() const { return QJsonValue(toJsonText()); }
    static std::optional<Shortcut> fromSetting(const QJsonValue &stored);

    bool operator==(const Shortcut &) const = default;
};

// Where the shortcut of a name is kept: under the name itself; absent means
// none recorded. Names have no default shortcut.
OptionalKey<Shortcut> shortcutKey(const QString &name, SettingsDomain &domain = SettingsStore::standard());

} // namespace orvane
