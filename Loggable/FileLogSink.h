#pragma once

#include "Loggable/LogRateLimiter.h"
#include "Loggable/Logger.h"

#include <QFile>
#include <QString>

#include <mutex>
#include <optional>
#include <vector>

namespace orvane {

// Writes one JSON line per entry to <folder>/<process>.log. The folder is
// made private to the user (0700) and so is every file (0600). A file that
// grows past its limit moves to <process>.log.1, replacing the older one.
// Floods of like lines are thinned first (LogRateLimiter), so that a burst
// cannot push the rest of the log out.
//
// The file keeps every entry the limiter lets through, whatever the logging
// rules say: it is the app's own record. On a terminal the same lines also
// go to Qt's message output under their logging category (LogCategory),
// where QT_LOGGING_RULES picks what shows.
class FileLogSink : public LogSink {
public:
    explicit FileLogSink(QString folder = defaultFolder(), qint64 maxFileSize = 4 * 1024 * 1024,
                         LogRateLimiter limiter = LogRateLimiter());
    ~FileLogSink() override;

    void write(const LogEntry &entry) override;

    const QString &folder() const { return m_folder; }
    QString filePath() const;

    // $XDG_STATE_HOME/Orvane/logs, or ~/.local/state/Orvane/logs.
    static QString defaultFolder();

    // Every entry in the folder's log files, oldest first; entries before
    // `since` are left out. Lines that don't parse are skipped.
    static std::vector<LogEntry> readEntries(const QString &folder, std::optional<QDateTime> since = std::nullopt);

    static QByteArray encode(const LogEntry &entry);
    static std::optional<LogEntry> decode(const QByteArray &line);

private:
    bool openLocked();
    void writeLocked(const LogEntry &entry);
    static void echo(const std::vector<LogEntry> &entries);

    QString m_folder;
    qint64 m_maxFileSize;
    std::mutex m_mutex;
    LogRateLimiter m_limiter;
    QFile m_file;
};

} // namespace orvane
