/*
 * Keeps each record as a JSON file whose name is the record's name, so the name is not repeated
 * inside the file. Each operation first checks the name, because pathOf joins it to the folder
 * unchecked. Saving makes and checks the folder before writing; fetching and deleting just look
 * for the file. An empty optional from save or deleteRecord means success, and unknownItem is kept
 * apart from other failures so that callers can tell a missing record from a broken one.
 */
#include "Platform/RecordStore/LocalRecordStore.h"

#include "Platform/Files/AtomicWrite.h"

#include "Platform/Files/PlainText.h"
#include "Platform/Files/RegularFile.h"
#include "Platform/PrivateFolder/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace orvane {

namespace {
// In bytes, 1048576; the limit is passed both when opening and when reading.
constexpr qint64 maxRecordSize = 1024 * 1024;

RecordError failure(const QString &description)
{
    return RecordError{RecordError::Code::other, description};
}

// The file's bytes; none (with why) when it is not a readable regular file
// of a record's size.
std::optional<QByteArray> readRecordFile(const QString &path, QString *why)
{
    OpenedFile opened = openRegularFile(path, maxRecordSize);
    if (opened.status != OpenedFile::Status::opened) {
        *why = QStringLiteral("the record's file is not a readable file of a record's size");
        return std::nullopt;
    }
    ReadFile read = readAtMost(opened.file.get(), maxRecordSize);
    if (read.status != ReadFile::Status::read) {
        *why = QStringLiteral("the record's file could not be read");
        return std::nullopt;
    }
    return read.bytes;
}
} // namespace

LocalRecordStore::LocalRecordStore(QString folder) : m_folder(std::move(folder)) {}

QString LocalRecordStore::defaultFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is treated as unset, so the records don't move with the working
    // directory.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/Orvane/records");
}

bool LocalRecordStore::isValidName(const QString &name)
{
    // The length limit leaves room for the ".json" suffix: 128 characters pass and 129 don't.
    return !name.isEmpty() && name.size() <= 128 && isPlainText(name, "._=-");
}

QString LocalRecordStore::pathOf(const QString &name) const
{
    // The name must have passed isValidName, or a "../" in it would lead out of the folder. "abc="
    // gives "<folder>/abc=.json".
    return m_folder + QLatin1Char('/') + name + QStringLiteral(".json");
}

std::optional<RecordError> LocalRecordStore::deleteRecord(const QString &name)
{
    if (!isValidName(name))
        return failure(QStringLiteral("not a record name"));
    if (!QFile::exists(pathOf(name)))
        return RecordError{RecordError::Code::unknownItem, QStringLiteral("no such record")};
    // A file that vanishes after the check above is reported as a failed removal, not as
    // unknownItem.
    if (!QFile::remove(pathOf(name)))
        return failure(QStringLiteral("the record could not be removed"));
    return std::nullopt;
}

std::variant<Record, RecordError> LocalRecordStore::fetch(const QString &name)
{
    if (!isValidName(name))
        return failure(QStringLiteral("not a record name"));
    if (!QFile::exists(pathOf(name)))
        return RecordError{RecordError::Code::unknownItem, QStringLiteral("no such record")};
    QString why;
    const std::optional<QByteArray> data = readRecordFile(pathOf(name), &why);
    if (!data)
        return failure(why);
    // Text that does not parse, or whose top level is an array, yields an empty object here, so
    // the type checks below refuse it without a separate parse error.
    const QJsonObject object = QJsonDocument::fromJson(*data).object();
    if (!object.value(QStringLiteral("recordType")).isString() || !object.value(QStringLiteral("fields")).isObject())
        return failure(QStringLiteral("the record's file is not a record"));
    return Record{object.value(QStringLiteral("recordType")).toString(), name,
                  object.value(QStringLiteral("fields")).toObject()};
}

std::optional<RecordError> LocalRecordStore::save(const Record &record)
{
    if (!isValidName(record.name))
        return failure(QStringLiteral("not a record name"));
    QString why;
    // Runs on each save, so a folder whose mode was opened up since the last one is refused before
    // anything is written.
    if (!ensurePrivateFolder(m_folder, &why))
        return failure(why);
    const QJsonObject object{{QStringLiteral("recordType"), record.type}, {QStringLiteral("fields"), record.fields}};
    if (const AtomicWriteResult written = writeFileAtomically(pathOf(record.name), QJsonDocument(object).toJson(), 0600);
        !written)
        return failure(written.error);
    return std::nullopt;
}

} // namespace orvane
