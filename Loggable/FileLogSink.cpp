/*
 * Appends log entries as JSON lines to a per-process file and reads such files back. An entry
 * passes the rate limiter, then writeLocked encodes it, opens the file if needed, rotates it when
 * the line would not fit, and writes. The mutex covers the limiter and the file, and is released
 * before the echo to the terminal. encode and decode use the same keys, so readEntries can load
 * what write stored.
 */
#include "Loggable/FileLogSink.h"

#include "Loggable/LogCategory.h"
#include "Platform/Files/PlainText.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {
// name with every character but the plain ones as '_' (a character outside
// the basic plane, two UTF-16 units, as one).
QString plainFileName(QStringView name)
{
    QString out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        out += isPlainChar(c.unicode(), "._-") ? c : QChar(u'_');
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate())
            ++i;
    }
    return out;
}
} // namespace

FileLogSink::FileLogSink(QString folder, qint64 maxFileSize, LogRateLimiter limiter)
    : m_folder(std::move(folder)), m_maxFileSize(maxFileSize), m_limiter(std::move(limiter))
{}

FileLogSink::~FileLogSink()
{
    std::vector<LogEntry> notes;
    {
        std::lock_guard lock(m_mutex);
        notes = m_limiter.flush();
        for (const LogEntry &note : notes)
            writeLocked(note);
    }
    echo(notes);
}

QString FileLogSink::defaultFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative path would make the log folder depend on the working directory, so it is treated
    // like an unset variable.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + "/.local/state";
    return base + "/Orvane/logs";
}

QString FileLogSink::filePath() const
{
    QString process = QFileInfo(QString::fromLocal8Bit(program_invocation_name)).fileName();
    process = plainFileName(process);
    // A leading dot would make the log a hidden file, which the listing in readEntries passes
    // over; ".foo" becomes "process.foo".
    if (process.isEmpty() || process.startsWith('.'))
        process.prepend("process");
    return m_folder + "/" + process + ".log";
}

bool FileLogSink::openLocked()
{
    if (m_file.isOpen())
        return true;
    if (!QDir().mkpath(m_folder))
        return false;
    ::chmod(QFile::encodeName(m_folder).constData(), 0700);
    m_file.setFileName(filePath());
    // Create it private before anything is written.
    const mode_t old = ::umask(0077);
    const bool ok = m_file.open(QIODevice::WriteOnly | QIODevice::Append);
    ::umask(old);
    // The umask only affects a file being created; one that already exists keeps its old mode
    // until this narrows it.
    if (ok)
        ::fchmod(m_file.handle(), 0600);
    return ok;
}

void FileLogSink::write(const LogEntry &entry)
{
    // Kept beyond the lock's scope for echo: a message handler that logs back into this sink would
    // otherwise lock m_mutex twice on one thread.
    std::vector<LogEntry> admitted;
    {
        std::lock_guard lock(m_mutex);
        admitted = m_limiter.admit(entry);
        for (const LogEntry &e : admitted)
            writeLocked(e);
    }
    echo(admitted);
}

// Outside the lock: a message handler may log in turn.
void FileLogSink::echo(const std::vector<LogEntry> &entries)
{
    if (!isatty(STDERR_FILENO))
        return;
    for (const LogEntry &e : entries)
        LogCategory::output(e);
}

void FileLogSink::writeLocked(const LogEntry &entry)
{
    const QByteArray line = encode(entry) + '\n';
    if (!openLocked())
        return;
    // A file may reach the limit exactly. With a limit of 100, a 90-byte file still takes a
    // 10-byte line, but an 11-byte line rotates it first. A line longer than the limit is still
    // written, to the fresh file.
    if (m_file.size() + line.size() > m_maxFileSize) {
        m_file.close();
        const QString path = filePath();
        // QFile::rename does not overwrite, so the older file has to go first.
        QFile::remove(path + ".1");
        QFile::rename(path, path + ".1");
        if (!openLocked())
            return;
    }
    m_file.write(line);
    // QFile buffers writes; flushing hands each line to the system, so a crash soon after doesn't
    // lose it.
    m_file.flush();
}

namespace {
// ISO 8601 in UTC with milliseconds, as Qt writes it, but without Qt's
// calendar, which is gone by the time the last notes are written at exit.
QString isoTime(const QDateTime &time)
{
    if (!time.isValid())
        return {};
    const qint64 ms = time.toMSecsSinceEpoch();
    // Integer division rounds toward zero, so times before 1970 are floored by hand to keep the
    // milliseconds within 0 to 999: ms = -1 gives secs = -1000 / 1000 = -1 and a remainder of 999.
    const time_t secs = time_t(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    tm utc{};
    if (!gmtime_r(&secs, &utc))
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, int(ms - qint64(secs) * 1000));
    return QString::fromLatin1(text);
}
} // namespace

QByteArray FileLogSink::encode(const LogEntry &entry)
{
    QJsonObject o{
        {"time", isoTime(entry.time)},  {"pid", entry.pid},           {"process", entry.process},
        {"subsystem", entry.subsystem}, {"category", entry.category}, {"level", logLevelName(entry.level)},
        {"message", entry.message},
    };
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<LogEntry> FileLogSink::decode(const QByteArray &line)
{
    const QJsonDocument doc = QJsonDocument::fromJson(line);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    LogEntry e;
    e.time = QDateTime::fromString(o.value("time").toString(), Qt::ISODateWithMs);
    auto level = logLevelFromName(o.value("level").toString());
    // Time, level and message are required; the other fields fall back to 0 or an empty string.
    if (!e.time.isValid() || !level || !o.value("message").isString())
        return std::nullopt;
    e.pid = o.value("pid").toInteger();
    e.process = o.value("process").toString();
    e.subsystem = o.value("subsystem").toString();
    e.category = o.value("category").toString();
    e.level = *level;
    e.message = o.value("message").toString();
    return e;
}

std::vector<LogEntry> FileLogSink::readEntries(const QString &folder, std::optional<QDateTime> since)
{
    std::vector<LogEntry> out;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({"*.log", "*.log.1"}, QDir::Files)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        while (!f.atEnd()) {
            const QByteArray line = f.readLine().trimmed();
            if (line.isEmpty())
                continue;
            if (auto e = decode(line); e && (!since || e->time >= *since))
                out.push_back(std::move(*e));
        }
    }
    // Files are read one after another, so this merges them by time; being stable, it keeps
    // entries of the same millisecond in the order they were read.
    std::stable_sort(out.begin(), out.end(), [](const LogEntry &a, const LogEntry &b) { return a.time < b.time; });
    return out;
}

} // namespace orvane
