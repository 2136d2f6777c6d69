#pragma once

#include "Platform/Settings/SettingCodec.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// The result of decoding a stored structure: a value, or the reason why not.
template <class T>
struct Decoded {
    std::optional<T> value;
    QString error;

    static Decoded failure(QString why) { return {std::nullopt, std::move(why)}; }
    explicit operator bool() const { return value.has_value(); }
};

inline const QString &invalidKeyCountError()
{
    static const QString text = QStringLiteral("Invalid number of keys found, expected one.");
    return text;
}

// Enumerations without a raw value are stored as a one-key object naming the
// case: {"fade":{}}. Keys that are no case name are ignored before counting;
// exactly one must remain. Gives that key, or the error.
Decoded<QString> decodeCaseKey(const QJsonValue &json, const QStringList &caseNames);

// How a value inside a generic setting (ThemeDisplayBehavior) is coded:
// specialise with toJson, fromJson and text.
template <class V>
struct ValueCoding;

template <>
struct ValueCoding<QString> {
    static QJsonValue toJson(const QString &v) { return v; }
    static std::optional<QString> fromJson(const QJsonValue &j)
    {
        return j.isString() ? std::optional<QString>(j.toString()) : std::nullopt;
    }
    static QString text(const QString &v) { return v; }
};

} // namespace orvane
