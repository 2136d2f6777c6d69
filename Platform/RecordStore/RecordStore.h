#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>
#include <variant>

namespace orvane {

// One record: its type, its name (the record's identity) and its fields.
struct Record {
    QString type;
    QString name;
    QJsonObject fields;
    bool operator==(const Record &) const = default;
};

struct RecordError {
    enum class Code {
        unknownItem, // no record of that name
        other,
    };
    Code code = Code::other;
    QString description;
};

// A database of named records: delete, fetch and save by name. The app's
// is a local store (LocalRecordStore); nothing leaves the machine.
class RecordStore {
public:
    virtual ~RecordStore() = default;

    virtual std::optional<RecordError> deleteRecord(const QString &name) = 0;
    virtual std::variant<Record, RecordError> fetch(const QString &name) = 0;
    virtual std::optional<RecordError> save(const Record &record) = 0;
};

} // namespace orvane
