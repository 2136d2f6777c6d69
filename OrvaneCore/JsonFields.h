#pragma once

#include "OrvaneCore/JsonCoding.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvane {

// Reads the fields of one JSON object the way a plain decoder does: keys
// match exactly, unknown keys are ignored, a missing key and null both mean
// absent, and a value of the wrong type is an error. The first error is kept;
// after it every read gives absent.
class JsonFields {
public:
    explicit JsonFields(QJsonObject object) : m_object(std::move(object)) {}

    // A whole number that fits in 64 bits.
    std::optional<qint64> integer(const QString &key);
    std::optional<double> number(const QString &key);
    std::optional<bool> boolean(const QString &key);
    std::optional<QString> string(const QString &key);
    std::optional<QJsonObject> object(const QString &key);

    // The field must be there: absent is an error too.
    template <class T>
    std::optional<T> required(const QString &key, std::optional<T> (JsonFields::*read)(const QString &))
    {
        auto v = (this->*read)(key);
        if (!v && m_error.isEmpty())
            m_error = QStringLiteral("No value for key \"%1\"").arg(key);
        return v;
    }

    bool ok() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }
    void fail(const QString &why)
    {
        if (m_error.isEmpty())
            m_error = why;
    }

private:
    // The value, or none when absent or after an error.
    std::optional<QJsonValue> present(const QString &key) const;
    std::optional<QJsonValue> ofType(const QString &key, QJsonValue::Type type, const char *expected);
    void typeMismatch(const QString &key, const char *expected);

    QJsonObject m_object;
    QString m_error;
};

// One line of JSON text as an object, or the parse error.
std::optional<QJsonObject> parseJsonObject(const QByteArray &text, QString *error);

// A value read field by field from one JSON object; the first error of the
// text or of any field makes it a failure.
template <class T, class Read>
Decoded<T> decodeJsonObject(const QByteArray &text, Read read)
{
    QString error;
    const auto object = parseJsonObject(text, &error);
    if (!object)
        return Decoded<T>::failure(error);
    JsonFields fields(*object);
    T value = read(fields);
    if (!fields.ok())
        return Decoded<T>::failure(fields.error());
    return {std::move(value), {}};
}

} // namespace orvane
