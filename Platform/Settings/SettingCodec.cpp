#include "Platform/Settings/SettingCodec.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace orvane {

std::optional<QJsonValue> SettingCodec<float>::encode(float v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec != std::errc())
        return QJsonValue(double(v));
    return QJsonValue(std::stod(std::string(buf, end)));
}

std::optional<float> SettingCodec<float>::decode(const QJsonValue &j)
{
    if (!j.isDouble())
        return std::nullopt;
    const double d = j.toDouble();
    // encode writes the largest float as 3.4028235e38, a double a little
    // beyond it: everything that rounds to it (up to half a step past) is it.
    const double largest = std::numeric_limits<float>::max();
    if (!std::isfinite(d) || std::abs(d) >= largest + 0x1p103)
        return std::nullopt;
    return float(std::clamp(d, -largest, largest));
}

QString compactJson(const QJsonValue &value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    // A scalar: wrap in an array to let Qt write it, then strip the brackets.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

std::optional<QJsonValue> parseJsonText(const QString &text)
{
    QJsonParseError error{};
    // Wrapping lets scalars ("ios") parse as well as objects.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text.toUtf8() + "]", &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

} // namespace orvane
