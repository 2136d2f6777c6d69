#pragma once

#include "Loggable/Loggable.h"
#include "Platform/RecordStore/RecordStore.h"

namespace orvane {

// Records as JSON files of a private folder (0700, ours), one file
// "<name>.json" per record holding {"recordType":…, "fields":{…}}, written
// atomically and readable only by the user. A name that is not a plain file
// name (letters, digits, '.', '=', '-', '_'; no '/') is refused.
class LocalRecordStore : public RecordStore, public Loggable<LocalRecordStore> {
public:
    explicit LocalRecordStore(QString folder);

    // $XDG_STATE_HOME/Orvane/records, or ~/.local/state/Orvane/records.
    static QString defaultFolder();
    static bool isValidName(const QString &name);

    const QString &folder() const { return m_folder; }

    std::optional<RecordError> deleteRecord(const QString &name) override;
    std::variant<Record, RecordError> fetch(const QString &name) override;
    std::optional<RecordError> save(const Record &record) override;

private:
    QString pathOf(const QString &name) const;

    QString m_folder;
};

} // namespace orvane
