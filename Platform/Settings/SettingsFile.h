#pragma once

#include <QByteArray>
#include <QString>

namespace orvane {

// Reads the bytes of one settings file without ever blocking and without
// reading more than a settings domain can sensibly hold. Only a regular file
// (a link to one is fine) is opened at all: a FIFO, a device, a socket or a
// folder at the path is reported as it is and left alone. The file is opened
// non-blocking and checked again once open, and at most maxSize + 1 bytes are
// read, so a file that grows meanwhile is still refused.
struct SettingsFileContent {
    enum class Status {
        absent, // nothing at the path
        read, // text holds the whole file
        notRegular, // something other than a regular file
        unopenable, // a regular file that could not be opened or read (reason says why)
        tooLarge, // larger than maxSize; not read
    };
    Status status = Status::absent;
    QByteArray text;
    QString reason;
};

SettingsFileContent readSettingsFile(const QString &path, qint64 maxSize);

} // namespace orvane

namespace orvane {

// What tells one version of a settings file from another without reading
// it: a replaced file has another inode, a file written in place another
// size or time of change.
struct SettingsFileIdentity {
    bool exists = false;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 changedNs = 0;
    bool operator==(const SettingsFileIdentity &) const = default;

    static SettingsFileIdentity of(const QString &path);
};

// An advisory lock (flock) on <settings file>.lock, held by every process
// while it re-reads, merges and replaces the settings file, so that two
// writers never lose each other's keys. Waiting is bounded: a process that
// holds the lock for longer than waitMs is not waited for.
class SettingsFileLock {
public:
    enum class State {
        held,
        unavailable, // the lock file can't be made (a read-only folder): nobody else can write either
        busy, // another process kept it for longer than we waited
    };
    SettingsFileLock(const QString &settingsFile, int waitMs = 2000);
    ~SettingsFileLock();
    SettingsFileLock(const SettingsFileLock &) = delete;
    SettingsFileLock &operator=(const SettingsFileLock &) = delete;

    State state() const { return m_state; }

    static QString pathFor(const QString &settingsFile) { return settingsFile + QStringLiteral(".lock"); }

private:
    int m_fd = -1;
    State m_state = State::unavailable;
};

} // namespace orvane
