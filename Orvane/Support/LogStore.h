#pragma once

#include "Loggable/Loggable.h"
#include "Orvane/Support/Feedback.h"
#include "Platform/MailComposer/MailComposer.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <functional>
#include <optional>
#include <vector>

class QObject;

namespace orvane {

// A system version as major.minor.patch, e.g. "12.0.0".
struct OperatingSystemVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
    QString description() const;
    // The leading numbers of a version text ("12" → 12.0.0, "22.04" → 22.4.0).
    static OperatingSystemVersion parse(const QString &version);
    static OperatingSystemVersion current();
};

// The app's recent log as a file for a bug report, and the bug-report mail.
//
// The log file is made from the user's own Orvane log files (FileLogSink's
// folder), entries of the last 30 minutes: the basic log keeps the running
// app's own entries, the full log every entry of any run of the app. It is
// written to a private folder (0700, ours; the file 0600), never to a
// shared temporary folder, as "Orvane<unix seconds>.log". Making the file
// reads and formats on a worker thread, so the window that asked stays
// responsive; the answer comes back on the main thread.
class LogStore : public Loggable<LogStore> {
public:
    static QString identifier() { return QStringLiteral("LogStore"); }

    // Where the app's own log files are, and where report files go.
    struct Folders {
        QString logs;
        QString reports;
    };
    // FileLogSink's folder, and "bug-reports" beside it.
    static Folders defaultFolders();

    // "[<short date and time>] [<category>] <message>"
    static QString formatEntry(const LogEntry &entry, const QLocale &locale = QLocale(),
                               const QTimeZone &zone = QTimeZone::systemTimeZone());
    // "Orvane<whole seconds since the epoch>.log"
    static QString fileName(const QDateTime &now);
    // The entries of the 30 minutes before now that the chosen log keeps,
    // oldest first.
    static std::vector<LogEntry> selectEntries(const std::vector<LogEntry> &entries, bool full, const QDateTime &now);
    // Formatted entries joined by "\n", no trailing newline.
    static QString logText(const std::vector<LogEntry> &entries, const QLocale &locale = QLocale(),
                           const QTimeZone &zone = QTimeZone::systemTimeZone());

    // Writes a new log file and gives its path; none (logged) when the
    // folder or the file cannot be made. Safe on any thread.
    static std::optional<QString> generateLogFile(bool full, const Folders &folders = defaultFolders());
    // The same on a worker thread; done runs on context's thread, unless
    // context is gone by then.
    static void generateLogFileInBackground(bool full, QObject *context, std::function<void(std::optional<QString>)> done,
                                            const Folders &folders = defaultFolders());

    // The bug-report mail for a report, with the log file if one was made.
    static MailMessage bugReport(const Feedback &feedback, const std::optional<QString> &logFile,
                                 const OperatingSystemVersion &os = OperatingSystemVersion::current());
    // Makes the log when the report asks for one (in the background), then
    // hands the mail to the composer; done runs on context's thread once
    // the mail has been handed over, whether or not a client took it.
    static void sendBugReport(const Feedback &feedback, bool fullLog, QObject *context, std::function<void()> done,
                              MailComposer &composer = MailComposer::shared(), const Folders &folders = defaultFolders());
};

// The address that receives feedback and bug reports, set in the build.
QString supportEmailAddress();

} // namespace orvane
