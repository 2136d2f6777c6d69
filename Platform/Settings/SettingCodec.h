#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <cmath>
#include <concepts>
#include <optional>

namespace orvane {

// How a value type is kept in a settings file. The file keeps JSON types:
// bool, number, string, array, and data as {"$data": base64}. Numbers keep no
// integer/double distinction on disk, so numeric keys accept any number that
// fits their type.
template <class T>
struct SettingCodec;

// A type that names its own stored form.
template <class T>
concept SelfStoringSetting = requires(const T &t, const QJsonValue &j)
{
    {
        t.toSetting()
        } -> std::convertible_to<std::optional<QJsonValue>>;
    {
        T::fromSetting(j)
        } -> std::same_as<std::optional<T>>;
};

template <SelfStoringSetting T>
struct SettingCodec<T> {
    static std::optional<QJsonValue> encode(const T &v) { return v.toSetting(); }
    static std::optional<T> decode(const QJsonValue &j) { return T::fromSetting(j); }
};

template <>
struct SettingCodec<bool> {
    static std::optional<QJsonValue> encode(bool v) { return QJsonValue(v); }
    static std::optional<bool> decode(const QJsonValue &j)
    {
        if (!j.isBool())
            return std::nullopt;
        return j.toBool();
    }
};

template <>
struct SettingCodec<double> {
    static std::optional<QJsonValue> encode(double v)
    {
        if (!std::isfinite(v))
            return std::nullopt;
        return QJsonValue(v);
    }
    static std::optional<double> decode(const QJsonValue &j)
    {
        if (!j.isDouble() || !std::isfinite(j.toDouble()))
            return std::nullopt;
        return j.toDouble();
    }
};

template <>
struct SettingCodec<float> {
    // Written as the shortest decimal that reads back as the same float, so
    // 0.1f is stored as 0.1 and not as 0.10000000149011612.
    static std::optional<QJsonValue> encode(float v);
    static std::optional<float> decode(const QJsonValue &j);
};

template <>
struct SettingCodec<qint64> {
    static std::optional<QJsonValue> encode(qint64 v) { return QJsonValue(v); }
    static std::optional<qint64> decode(const QJsonValue &j)
    {
        if (!j.isDouble())
            return std::nullopt;
        const double d = j.toDouble();
        if (!std::isfinite(d) || std::trunc(d) != d || std::abs(d) > 9.007199254740992e15)
            return std::nullopt;
        return qint64(d);
    }
};

template <>
struct SettingCodec<int> {
    static std::optional<QJsonValue> encode(int v) { return QJsonValue(v); }
    static std::optional<int> decode(const QJsonValue &j)
    {
        auto wide = SettingCodec<qint64>::decode(j);
        if (!wide || *wide < std::numeric_limits<int>::min() || *wide > std::numeric_limits<int>::max())
            return std::nullopt;
        return int(*wide);
    }
};

template <>
struct SettingCodec<QString> {
    static std::optional<QJsonValue> encode(const QString &v) { return QJsonValue(v); }
    static std::optional<QString> decode(const QJsonValue &j)
    {
        if (!j.isString())
            return std::nullopt;
        return j.toString();
    }
};

template <>
struct SettingCodec<QStringList> {
    static std::optional<QJsonValue> encode(const QStringList &v) { return QJsonArray::fromStringList(v); }
    static std::optional<QStringList> decode(const QJsonValue &j)
    {
        if (!j.isArray())
            return std::nullopt;
        QStringList out;
        for (const auto &e : j.toArray()) {
            if (!e.isString())
                return std::nullopt;
            out << e.toString();
        }
        return out;
    }
};

template <>
struct SettingCodec<QByteArray> {
    static std::optional<QJsonValue> encode(const QByteArray &v)
    {
        return QJsonObject{{"$data", QString::fromLatin1(v.toBase64())}};
    }
    static std::optional<QByteArray> decode(const QJsonValue &j)
    {
        if (!j.isObject() || j.toObject().size() != 1 || !j.toObject().value("$data").isString())
            return std::nullopt;
        auto r = QByteArray::fromBase64Encoding(j.toObject().value("$data").toString().toLatin1(),
                                                QByteArray::AbortOnBase64DecodingErrors);
        if (!r)
            return std::nullopt;
        return *r;
    }
};

// Structured values are stored as one string of compact JSON; QJsonObject
// keeps its keys sorted, so the text has sorted keys.
QString compactJson(const QJsonValue &value);
// Parses text stored by compactJson; none when the text is not JSON.
std::optional<QJsonValue> parseJsonText(const QString &text);

// A stored string holding JSON, decoded by fromJson.
template <class T, class FromJson>
std::optional<T> decodeJsonString(const QJsonValue &stored, FromJson fromJson)
{
    if (!stored.isString())
        return std::nullopt;
    auto parsed = parseJsonText(stored.toString());
    if (!parsed)
        return std::nullopt;
    return fromJson(*parsed);
}

} // namespace orvane
