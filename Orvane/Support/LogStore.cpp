/*
 * Makes a log file from recent entries and sends a bug report by mail. sendBugReport() either
 * queues the sending directly or first has generateLogFile() read, filter, format and write the
 * log on a pool thread. Either way the mail is composed later, in the thread of the caller's
 * context object, and the callback runs after that. When no log file could be made, the mail goes
 * out without one.
 */
#include "Orvane/Support/LogStore.h"

#include "Loggable/FileLogSink.h"
#include "OrvaneCore/Bundle.h"
#include "Platform/Files/AtomicWrite.h"
#include "Platform/PrivateFolder/PrivateFolder.h"

#include <QFileInfo>
#include <QPointer>
#include <QSysInfo>
#include <QThreadPool>

#include <unistd.h>

namespace orvane {

namespace {
// The app's executable, and so the process name its log entries carry.
constexpr const char *appProcessName = "orvane";
// Half an hour. It limits what is read from the log folder and is applied again in
// selectEntries().
constexpr qint64 logWindowSeconds = 1800;
} // namespace

QString OperatingSystemVersion::description() const
{
    // Parts are plain numbers, so leading zeros are lost: "22.04" is parsed as 22, 4, 0 and comes
    // out as "22.4.0".
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
}

// Up to three numbers of at most nine digits at the start of version, parted
// by dots ("22.04", "12.4.1~rc"); what follows them does not count.
OperatingSystemVersion OperatingSystemVersion::parse(const QString &version)
{
    QStringView rest(version);
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    int parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            // A dot counts only with a digit after it, so "22." and "22.x" both end after 22 and
            // leave the other parts 0.
            if (rest.size() < 2 || rest[0] != u'.' || !isDigit(rest[1]))
                break;
            rest = rest.sliced(1);
        }
        qsizetype digits = 0;
        // Nine digits fit an int, so toInt() cannot overflow. With a longer number the next digit
        // is not a dot, and parsing ends there: "1234567890.5" gives 123456789, 0, 0.
        while (digits < rest.size() && digits < 9 && isDigit(rest[digits]))
            ++digits;
        // Only the first part can have no digits, as the later ones were checked above. Text such
        // as "rolling" ends here.
        if (digits == 0)
            return {};
        parts[i] = rest.first(digits).toInt();
        rest = rest.sliced(digits);
    }
    return {parts[0], parts[1], parts[2]};
}

OperatingSystemVersion OperatingSystemVersion::current()
{
    return parse(QSysInfo::productVersion());
}

LogStore::Folders LogStore::defaultFolders()
{
    const QString logs = FileLogSink::defaultFolder();
    // The reports go beside the log folder, not into it: "/a/logs" gives "/a/bug-reports".
    return {logs, QFileInfo(logs).path() + QStringLiteral("/bug-reports")};
}

QString LogStore::formatEntry(const LogEntry &entry, const QLocale &locale, const QTimeZone &zone)
{
    // One arg() call fills all three places at once, so a "%1" inside a message stays as it is.
    return QStringLiteral("[%1] [%2] %3")
        .arg(locale.toString(entry.time.toTimeZone(zone), QLocale::ShortFormat), entry.category, entry.message);
}

QString LogStore::fileName(const QDateTime &now)
{
    return QStringLiteral("Orvane%1.log").arg(now.toSecsSinceEpoch());
}

// The full log goes by process name and so includes earlier runs of the app, such as one that
// ended unexpectedly. The basic log holds only this process's entries from the app's own
// subsystem.
std::vector<LogEntry> LogStore::selectEntries(const std::vector<LogEntry> &entries, bool full, const QDateTime &now)
{
    const QDateTime since = now.addSecs(-logWindowSeconds);
    const QString subsystem = AppIdentity::bundleIdentifier();
    const qint64 pid = ::getpid();
    std::vector<LogEntry> kept;
    for (const LogEntry &e : entries) {
        // An entry exactly 1800 seconds old is still kept.
        if (e.time < since)
            continue;
        // With an empty bundle identifier the basic log stays empty, instead of taking in entries
        // that have no subsystem.
        const bool keep = full ? e.process == QLatin1String(appProcessName)
                               : e.pid == pid && !subsystem.isEmpty() && e.subsystem == subsystem;
        if (keep)
            kept.push_back(e);
    }
    return kept;
}

QString LogStore::logText(const std::vector<LogEntry> &entries, const QLocale &locale, const QTimeZone &zone)
{
    QStringList lines;
    for (const LogEntry &e : entries)
        lines << formatEntry(e, locale, zone);
    return lines.join(QLatin1Char('\n'));
}

// Runs on a pool thread when called through generateLogFileInBackground(), so it must not touch
// widgets. When no entries match, an empty file is still written.
std::optional<QString> LogStore::generateLogFile(bool full, const Folders &folders)
{
    const QString text = logText(
        selectEntries(FileLogSink::readEntries(folders.logs, QDateTime::currentDateTimeUtc().addSecs(-logWindowSeconds)),
                      full, QDateTime::currentDateTimeUtc()));
    QString why;
    if (!ensurePrivateFolder(folders.reports, &why)) {
        logger().error(QStringLiteral("No log file, since its folder %1 is refused: %2").arg(folders.reports, why));
        return std::nullopt;
    }
    const QString path = folders.reports + QLatin1Char('/') + fileName(QDateTime::currentDateTimeUtc());
    if (const AtomicWriteResult written = writeFileAtomically(path, text.toUtf8(), 0600); !written) {
        logger().error(QStringLiteral("No log file, since %1 cannot be written: %2").arg(path, written.error));
        return std::nullopt;
    }
    return path;
}

void LogStore::generateLogFileInBackground(bool full, QObject *context,
                                           std::function<void(std::optional<QString>)> done, const Folders &folders)
{
    // The task holds copies of the folders and the callback, since the caller's may be gone by the
    // time it runs.
    QThreadPool::globalInstance()->start([full, folders, context = QPointer<QObject>(context), done = std::move(done)] {
        const std::optional<QString> path = generateLogFile(full, folders);
        // The callback goes through the context's event queue and so runs in the context's thread.
        // If the context is destroyed before the event arrives, Qt drops the call.
        if (context)
            QMetaObject::invokeMethod(
                context, [done, path] { done(path); }, Qt::QueuedConnection);
    });
}

MailMessage LogStore::bugReport(const Feedback &feedback, const std::optional<QString> &logFile,
                                const OperatingSystemVersion &os)
{
    const Bundle &bundle = Bundle::main();
    MailMessage mail;
    mail.recipients = {supportEmailAddress()};
    mail.subject = QStringLiteral("BUGREPORT:") + feedback.description;
    mail.body = QStringLiteral("Category: ") + Feedback::displayName(feedback.category) + QStringLiteral("\nOS Version: ")
        + os.description() + QStringLiteral("\nApp Version: ") + bundle.shortVersion().value_or(QStringLiteral("Unknown"))
        + QStringLiteral("\nBuild Number: ") + bundle.buildVersion().value_or(QStringLiteral("Unknown"))
        + QStringLiteral("\n\nDescription:\n") + feedback.information;
    // The log comes first, followed by the user's files in their order.
    if (logFile)
        mail.attachments << *logFile;
    mail.attachments << feedback.attachments;
    return mail;
}

void LogStore::sendBugReport(const Feedback &feedback, bool fullLog, QObject *context, std::function<void()> done,
                             MailComposer &composer, const Folders &folders)
{
    // The feedback is copied because sending happens after this function returns. The composer is
    // only referenced and has to live until then.
    auto send = [feedback, &composer, done = std::move(done)](const std::optional<QString> &logFile) {
        composer.compose(bugReport(feedback, logFile));
        done();
    };
    if (!feedback.shouldAttachLog) {
        // Queued even though there is nothing to wait for, so that done() does not run inside this
        // call, just as with a log.
        QMetaObject::invokeMethod(
            context, [send] { send(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    generateLogFileInBackground(fullLog, context, send, folders);
}

QString supportEmailAddress()
{
    // The macro comes from the build and has to be a string literal, as QStringLiteral accepts
    // nothing else.
    return QStringLiteral(ORVANE_SUPPORT_EMAIL);
}

} // namespace orvane
