/*
 * Reads typed fields out of a JSON object and parses the text such an object comes from. Each
 * reader goes through present(), which hides missing and null fields and everything after the
 * first error, and then checks the type. A mismatch is recorded through fail(), so a caller can
 * read all its fields and ask ok() once at the end.
 */
#include "OrvaneCore/JsonFields.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace orvane {

std::optional<QJsonValue> JsonFields::present(const QString &key) const
{
    if (!m_error.isEmpty())
        return std::nullopt;
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return v;
}

void JsonFields::typeMismatch(const QString &key, const char *expected)
{
    fail(QStringLiteral("Expected %1 for key \"%2\"").arg(QLatin1String(expected), key));
}

std::optional<qint64> JsonFields::integer(const QString &key)
{
    const auto v = present(key);
    if (!v)
        return std::nullopt;
    // toInteger gives its fallback for anything that is not a whole number
    // in range; two different fallbacks tell that apart from a real value.
    const qint64 a = v->toInteger(0), b = v->toInteger(1);
    // For 7 both calls give 7; for 2.5 they give 0 and 1, which differ, so it is refused.
    if (!v->isDouble() || a != b) {
        typeMismatch(key, "a whole number");
        return std::nullopt;
    }
    return a;
}

std::optional<QJsonValue> JsonFields::ofType(const QString &key, QJsonValue::Type type, const char *expected)
{
    auto v = present(key);
    // An absent field passes through as none without recording an error; required() is what turns
    // absence into one.
    if (v && v->type() != type) {
        typeMismatch(key, expected);
        return std::nullopt;
    }
    return v;
}

std::optional<double> JsonFields::number(const QString &key)
{
    if (auto v = ofType(key, QJsonValue::Double, "a number"))
        return v->toDouble();
    return std::nullopt;
}

std::optional<bool> JsonFields::boolean(const QString &key)
{
    if (auto v = ofType(key, QJsonValue::Bool, "a Boolean"))
        return v->toBool();
    return std::nullopt;
}

std::optional<QString> JsonFields::string(const QString &key)
{
    if (auto v = ofType(key, QJsonValue::String, "a string"))
        return v->toString();
    return std::nullopt;
}

std::optional<QJsonObject> JsonFields::object(const QString &key)
{
    if (auto v = ofType(key, QJsonValue::Object, "an object"))
        return v->toObject();
    return std::nullopt;
}

// error must point to a string, and it is written only on failure.
std::optional<QJsonObject> parseJsonObject(const QByteArray &text, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("The data is not valid JSON: %1").arg(parseError.errorString());
        return std::nullopt;
    }
    // Valid JSON can still have an array at its top, such as [1], which has no fields to read.
    if (!doc.isObject()) {
        *error = QStringLiteral("Expected a JSON object");
        return std::nullopt;
    }
    return doc.object();
}

} // namespace orvane
