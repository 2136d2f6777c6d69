#pragma once

#include "Async/Stream.h"
#include "Loggable/Loggable.h"

#include <QFileSystemWatcher>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <mutex>
#include <optional>

namespace orvane {

// One settings domain: the app's own ("com.plovix.Orvane"), another app's
// suite, or the global domain. Two layers are read in order: the persistent
// layer, one JSON file per domain, and the registration layer, which holds
// registered defaults in memory only and is never written out.
//
// The file is re-read whenever it changes on disk, so changes made by another
// process reach this one. A write re-reads the file first and changes only the
// key written: whatever else the file holds, even values this process cannot
// read, stays as it was.
//
// A file that is not ours to read is never lost. Text that opens but is not a
// JSON object, or a file over maxFileSize, is kept aside (renamed) at the next
// write. Such text is most often a write caught midway (a shell's `>` or an
// editor writing in place empties the file first), so the values read before
// it hold, and a write keeps them; a file over maxFileSize reads as no values.
// A file that cannot be opened, or that is not a regular file (a FIFO, a
// device, a folder), is not read, moved or written: its values read as
// defaults and changes stay in memory for as long as it stays so. Reading
// never blocks. Each problem is logged once.
class SettingsDomain : public QObject, public Loggable<SettingsDomain> {
    Q_OBJECT
public:
    // A domain holds a few dozen small values; anything this large is not one.
    static constexpr qint64 maxFileSize = 4 * 1024 * 1024;

    SettingsDomain(QString name, QString filePath);

    const QString &name() const { return m_name; }
    const QString &filePath() const { return m_filePath; }

    // The persistent layer only (what migrations read).
    std::optional<QJsonValue> persistentValue(const QString &key) const;
    // The keys the persistent layer holds.
    QStringList persistentKeys() const;
    // The persistent layer, else the registered default.
    std::optional<QJsonValue> value(const QString &key) const;

    void setValue(const QString &key, const QJsonValue &value);
    void removeValue(const QString &key);
    void registerDefault(const QString &key, const QJsonValue &value);

    // Names of keys whose value changed, on the main thread.
    Stream<QString> changedKeys() const { return m_changes.stream(); }

    // Points the domain at another file (a test's own config home).
    void relocate(const QString &filePath);
    // Re-reads the file now; normally the file watcher does this.
    void reload();

signals:
    void valueChanged(const QString &key);

private:
    enum class FileState {
        absent,
        usable,
        unparsable, // the values read before hold; kept aside at the next write
        setAside, // too large: kept aside at the next write
        leftAlone, // unopenable or not a regular file: never touched
    };
    // Whether the values read before hold while the file is so.
    static bool keepsValuesReadBefore(FileState state)
    {
        return state == FileState::unparsable || state == FileState::leftAlone;
    }
    struct FileRead {
        FileState state = FileState::absent;
        QJsonObject values;
        QString problem; // for the log; empty when the file is fine
    };

    FileRead readFile() const;
    void report(const FileRead &read);
    bool setFileAside();
    bool save(const QJsonObject &values);
    void write(const QString &key, const std::optional<QJsonValue> &value);
    void applyPersistent(const QJsonObject &fresh);
    void watch();
    void announce(const QStringList &keys);

    const QString m_name;
    QString m_filePath;
    mutable std::recursive_mutex m_mutex;
    QJsonObject m_persistent;
    QJsonObject m_registered;
    QString m_reportedProblem;
    QFileSystemWatcher m_watcher;
    Channel<QString> m_changes;
};

// The domains of this process, one object per domain name, living until quit.
namespace SettingsStore {

inline constexpr const char *appDomainName = "com.plovix.Orvane";
inline constexpr const char *globalDomainName = "NSGlobalDomain";

// $XDG_CONFIG_HOME/Orvane, or ~/.config/Orvane.
QString directory();
// Moves every domain, present and future, to files under dir.
void setDirectory(const QString &dir);

SettingsDomain &domain(const QString &name);
SettingsDomain &standard();
SettingsDomain &global();

// A domain name that is safe as a file name (letters, digits, '.', '-', '_').
bool isValidDomainName(const QString &name);

} // namespace SettingsStore

} // namespace orvane
