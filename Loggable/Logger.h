#pragma once

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace orvane {

enum class LogLevel {
    Debug,
    Info,
    Notice,
    Error,
    Fault
};
QString logLevelName(LogLevel level);
std::optional<LogLevel> logLevelFromName(const QString &name);

struct LogEntry {
    QDateTime time;
    qint64 pid = 0;
    QString process;
    QString subsystem;
    QString category;
    LogLevel level = LogLevel::Info;
    QString message;

    bool operator==(const LogEntry &) const = default;
};

// Where log entries go. Secrets (access keys, serial numbers) are never
// handed to a logger, so no sink has to scrub them.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const LogEntry &entry) = 0;
};

// One logger per (subsystem, category); cheap to make, safe from any thread.
// The pair is also a Qt logging category (LogCategory).
class Logger {
public:
    Logger(QString subsystem, QString category);

    const QString &subsystem() const { return m_subsystem; }
    const QString &category() const { return m_category; }

    void debug(const QString &message) const { log(LogLevel::Debug, message); }
    void info(const QString &message) const { log(LogLevel::Info, message); }
    void notice(const QString &message) const { log(LogLevel::Notice, message); }
    void error(const QString &message) const { log(LogLevel::Error, message); }
    void fault(const QString &message) const { log(LogLevel::Fault, message); }
    void log(LogLevel level, const QString &message) const;
    // message as a line on the process's console, not in its log: what the
    // app says on standard output as it runs. Like lines are thinned there
    // as in the log (ConsoleLogSink).
    void print(const QString &message) const;

    // The process-wide sink. Until one is set, entries go to the per-user log
    // file of this process (FileLogSink at its default folder).
    static void setSink(std::shared_ptr<LogSink> sink);
    static std::shared_ptr<LogSink> sink();
    // Where print() goes. Until one is set: standard output (ConsoleLogSink).
    static void setConsole(std::shared_ptr<LogSink> console);
    static std::shared_ptr<LogSink> console();

private:
    LogEntry entry(LogLevel level, const QString &message) const;

    QString m_subsystem;
    QString m_category;
};

// The identity under which this process logs: the app's or the helper's
// bundle identifier.
namespace AppIdentity {
inline constexpr const char *appBundleIdentifier = "com.plovix.Orvane";
QString bundleIdentifier();
void setBundleIdentifier(const QString &id);
} // namespace AppIdentity

} // namespace orvane
