#pragma once

#include "Async/Clock.h"
#include "Async/Stream.h"
#include "Loggable/Loggable.h"

#include <QFileSystemWatcher>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <map>
#include <mutex>
#include <optional>

namespace orvane {

// One settings domain: the app's own ("com.plovix.Orvane"), another app's
// suite, or the global domain. Two layers are read in order: the persistent
// layer, one JSON file per domain, and the registration layer, which holds
// registered defaults in memory only and is never written out.
//
// A change takes effect in memory at once and is written out after: at once
// on the calling thread, or, once SettingsStore::writeInBackground() is on,
// at most once per interval per domain on a writer thread of its own. Until
// its write succeeds a change stays in memory for the run, whatever the file
// does meanwhile, so a full disk or a read-only folder loses nothing the
// user set while the app runs (each failure is logged once).
//
// The file is re-read whenever it changes on disk, so changes made by another
// process reach this one. A write holds the settings file's lock (see
// SettingsFileLock) while it re-reads the file, changes only the keys written
// and replaces it atomically: whatever else the file holds, even values this
// process cannot read or another process wrote a moment before, stays as it
// was. A change that would make the file larger than maxFileSize, which no
// reader would then read, is refused and the old value stays.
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

    // False when the change was refused (it would make the file too large).
    bool setValue(const QString &key, const QJsonValue &value);
    void removeValue(const QString &key);
    void registerDefault(const QString &key, const QJsonValue &value);

    // Names of keys whose value changed, on the main thread.
    Stream<QString> changedKeys() const { return m_changes.stream(); }

    // Points the domain at another file (a test's own config home).
    void relocate(const QString &filePath);
    // Re-reads the file now; normally the file watcher does this.
    void reload();
    // Writes the changes not yet written, now, on the calling thread.
    void flush();
    // Changes not yet written to the file.
    bool hasUnwrittenChanges() const;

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
    // A change not yet written: the value, or none for a removed key, and
    // which change it was, so a write lets go only of what it wrote.
    struct Unwritten {
        std::optional<QJsonValue> value;
        quint64 change = 0;
    };
    using UnwrittenChanges = std::map<QString, Unwritten>;
    struct WriteOutcome {
        bool written = false;
        QJsonObject values; // the file's values, when written
        QString problem; // for the log, when not written
    };

    static FileRead readFile(const QString &path);
    void report(const FileRead &read);
    void reportWrite(const QString &problem);
    static QString setFileAside(const QString &path);
    bool change(const QString &key, const std::optional<QJsonValue> &value);
    void scheduleWrite();
    void writeUnwritten();
    static WriteOutcome writeFile(const QString &path, const UnwrittenChanges &changes, const QJsonObject &readBefore);
    QStringList settle();
    void watch();
    void announce(const QStringList &keys);

    const QString m_name;
    QString m_filePath;
    mutable std::recursive_mutex m_mutex;
    // Held by whoever writes the file, so this process's writes take turns.
    std::mutex m_writeMutex;
    QJsonObject m_fromFile; // the file's values as last read or written
    UnwrittenChanges m_unwritten;
    quint64 m_lastChange = 0;
    QJsonObject m_persistent; // m_fromFile with m_unwritten applied
    QJsonObject m_registered;
    QString m_reportedProblem;
    QString m_reportedWriteProblem;
    ScopedTask m_writeTask;
    Duration m_lastWriteStarted{};
    bool m_wroteBefore = false;
    QFileSystemWatcher m_watcher;
    Channel<QString> m_changes;
};

// The domains of this process, one object per domain name, living until quit.
namespace SettingsStore {

inline constexpr const char *appDomainName = "com.plovix.Orvane";

// $XDG_CONFIG_HOME/Orvane, or ~/.config/Orvane.
QString directory();
// Moves every domain, present and future, to files under dir.
void setDirectory(const QString &dir);

// From now on every domain writes its changes on a writer thread, at most
// once per interval (on the main clock), instead of on the thread that made
// them. Off by default: a short-lived tool writes at once and exits.
void writeInBackground(Duration interval);
// Back to writing each change at once on the thread that made it.
void writeOnCallingThread();
// Writes every domain's unwritten changes now, on this thread (at quit).
void flushAll();

SettingsDomain &domain(const QString &name);
SettingsDomain &standard();

// A domain name that is safe as a file name (letters, digits, '.', '-', '_').
bool isValidDomainName(const QString &name);

} // namespace SettingsStore

} // namespace orvane
