/*
 * Keeps one record about this installation up to date in a record store. installationID() reads or
 * makes the random id, recordName() hashes it into the record's name, and update() fetches that
 * record, lays the current device fields over it and saves it. The id file has to persist between
 * launches: a new id means a new name, and so another record.
 */
#include "Orvane/Support/UsageRecord.h"

#include "Orvane/Support/LogStore.h"
#include "OrvaneCore/Bundle.h"
#include "OrvaneCore/CoreSettings.h"
#include "Platform/Files/AtomicWrite.h"
#include "Platform/Files/PlainText.h"
#include "Platform/Files/RegularFile.h"
#include "Platform/PrivateFolder/PrivateFolder.h"
#include "ThemeSettings/Theme.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSysInfo>

#include <cstdio>

namespace orvane::UsageRecord {

namespace {

void print(const QString &line)
{
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

bool isID(const QByteArray &text)
{
    return text.size() == 32 && isLowerHex(QByteArrayView(text));
}

// The 64-byte limit leaves room for the 32 hex digits and a line end. A file with other content
// counts as no id, and installationID() then tries to replace it.
std::optional<QString> readID(const QString &path)
{
    OpenedFile opened = openRegularFile(path, 64);
    if (opened.status != OpenedFile::Status::opened)
        return std::nullopt;
    const ReadFile read = readAtMost(opened.file.get(), 64);
    const QByteArray text = read.bytes.trimmed();
    if (read.status != ReadFile::Status::read || !isID(text))
        return std::nullopt;
    return QString::fromLatin1(text);
}

void setField(QJsonObject &fields, const QString &name, const std::optional<QString> &value)
{
    if (value)
        fields.insert(name, *value);
    else
        fields.remove(name);
}

} // namespace

// Changing any step here would give existing records names under which update() no longer finds
// them.
QString recordName(const QString &id)
{
    const QByteArray digest = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).left(20);
    QString name = QString::fromLatin1(digest.toBase64());
    name.replace(QLatin1Char('/'), QLatin1Char('.'));
    name.replace(QLatin1Char('+'), QLatin1Char('.'));
    return name;
}

QString installationID(const QString &folder)
{
    const QString path = folder + QStringLiteral("/installation-id");
    if (const auto id = readID(path))
        return *id;
    if (!ensurePrivateFolder(folder))
        return {};
    // Four 32-bit words are 16 bytes, which make the 32 hex digits isID() expects.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    const QString id = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
    // An id that could not be stored is not handed out: the next launch would make a different one
    // and leave a second record.
    return writeFileAtomically(path, id.toLatin1() + '\n', 0600) ? id : QString();
}

QJsonObject deviceInfoFields()
{
    const Bundle &bundle = Bundle::main();
    QJsonObject fields;
    fields.insert(
        QStringLiteral("OSVersion"),
        QStringLiteral("%1 (%2 %3)").arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion()));
    fields.insert(QStringLiteral("MajorOSVersion"), OperatingSystemVersion::current().major);
    setField(fields, QStringLiteral("AppVersion"), bundle.shortVersion());
    setField(fields, QStringLiteral("BuildNumber"), bundle.buildVersion());
    fields.insert(QStringLiteral("Theme"), Keys::theme().get().description());
    fields.insert(QStringLiteral("AudioEventMode"), Keys::hideNativeHUDsForAudio().get().name);
    fields.insert(QStringLiteral("BrightnessEventMode"), Keys::hideNativeHUDsForBrightness().get().name);
    return fields;
}

void update(RecordStore &store, const QString &id)
{
    if (id.isEmpty())
        return;
    const QString name = recordName(id);
    // Whatever the delete says, even that there was nothing, the update goes on.
    store.deleteRecord(id);
    auto fetched = store.fetch(name);
    Record record;
    if (auto *found = std::get_if<Record>(&fetched)) {
        // Starting from the stored record keeps fields that are not set here.
        record = *found;
    } else if (const auto &error = std::get<RecordError>(fetched); error.code == RecordError::Code::unknownItem) {
        record = Record{QString::fromLatin1(recordType), name, {}};
    } else {
        // Only unknownItem leads to a new record. After another error one may still exist, so
        // nothing is saved over it.
        print(error.description);
        return;
    }
    const QJsonObject fields = deviceInfoFields();
    // deviceInfoFields() leaves these two out when the build names none. Without the removal,
    // values from an earlier build would stay in the record.
    for (const QString &key : {QStringLiteral("AppVersion"), QStringLiteral("BuildNumber")})
        record.fields.remove(key);
    for (auto it = fields.begin(); it != fields.end(); ++it)
        record.fields.insert(it.key(), it.value());
    if (const auto error = store.save(record))
        print(error->description);
}

} // namespace orvane::UsageRecord
