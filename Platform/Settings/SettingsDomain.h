#pragma once

#include "Async/Stream.h"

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
class SettingsDomain : public QObject {
    Q_OBJECT
public:
    SettingsDomain(QString name, QString filePath);

    const QString &name() const { return m_name; }
    const QString &filePath() const { return m_filePath; }

    // The persistent layer only (what migrations read).
    std::optional<QJsonValue> persistentValue(const QString &key) const;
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
    QJsonObject readFile(bool *readable) const;
    void write(const QString &key, const std::optional<QJsonValue> &value);
    void applyPersistent(const QJsonObject &fresh);
    void watch();
    void announce(const QStringList &keys);

    const QString m_name;
    QString m_filePath;
    mutable std::recursive_mutex m_mutex;
    QJsonObject m_persistent;
    QJsonObject m_registered;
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
