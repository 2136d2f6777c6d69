/*
 * Stamps a message with time, process and identity and hands the entry to one of two process-wide
 * sinks: log() uses the log sink, print() the console sink. One mutex guards both sinks, and each
 * is made on first use. The getters return shared pointers, so write() runs after that mutex is
 * released and the sink stays alive for the call. The bundle identifier has a mutex of its own,
 * and a logger keeps the value it was built with.
 */
#include "Loggable/ConsoleLogSink.h"
#include "Loggable/FileLogSink.h"
#include "Loggable/Loggable.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <mutex>
#include <unistd.h>

namespace orvane {

QString logLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug: return QStringLiteral("debug");
    case LogLevel::Info: return QStringLiteral("info");
    case LogLevel::Notice: return QStringLiteral("notice");
    case LogLevel::Error: return QStringLiteral("error");
    case LogLevel::Fault: return QStringLiteral("fault");
    }
    return QStringLiteral("info");
}

std::optional<LogLevel> logLevelFromName(const QString &name)
{
    // Searches by logLevelName(), so both directions share one list of names. The match is exact:
    // "error" gives Error, "Error" gives nothing.
    for (auto level : {LogLevel::Debug, LogLevel::Info, LogLevel::Notice, LogLevel::Error, LogLevel::Fault})
        if (logLevelName(level) == name)
            return level;
    return std::nullopt;
}

namespace {
std::mutex g_sinkMutex;
std::shared_ptr<LogSink> g_sink;
std::shared_ptr<LogSink> g_console;

std::mutex g_identityMutex;
QString g_bundleIdentifier = QString::fromLatin1(AppIdentity::appBundleIdentifier);

QString processName()
{
    // Without an application object the name is taken from the path the program was started by:
    // /usr/bin/foo gives foo.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationName();
    return QFileInfo(QString::fromLocal8Bit(program_invocation_name)).fileName();
}
} // namespace

Logger::Logger(QString subsystem, QString category) : m_subsystem(std::move(subsystem)), m_category(std::move(category))
{}

LogEntry Logger::entry(LogLevel level, const QString &message) const
{
    LogEntry e;
    e.time = QDateTime::currentDateTimeUtc();
    e.pid = ::getpid();
    e.process = processName();
    e.subsystem = m_subsystem;
    e.category = m_category;
    e.level = level;
    e.message = message;
    return e;
}

void Logger::log(LogLevel level, const QString &message) const
{
    sink()->write(entry(level, message));
}

void Logger::print(const QString &message) const
{
    console()->write(entry(LogLevel::Notice, message));
}

void Logger::setSink(std::shared_ptr<LogSink> sink)
{
    std::lock_guard lock(g_sinkMutex);
    // Null brings back the default at the next sink(). The old sink may be destroyed here with the
    // mutex held, so its destructor must not call sink() or console().
    g_sink = std::move(sink);
}

std::shared_ptr<LogSink> Logger::sink()
{
    std::lock_guard lock(g_sinkMutex);
    if (!g_sink)
        g_sink = std::make_shared<FileLogSink>();
    return g_sink;
}

void Logger::setConsole(std::shared_ptr<LogSink> console)
{
    std::lock_guard lock(g_sinkMutex);
    g_console = std::move(console);
}

std::shared_ptr<LogSink> Logger::console()
{
    std::lock_guard lock(g_sinkMutex);
    if (!g_console)
        g_console = std::make_shared<ConsoleLogSink>();
    return g_console;
}

QString AppIdentity::bundleIdentifier()
{
    std::lock_guard lock(g_identityMutex);
    return g_bundleIdentifier;
}

void AppIdentity::setBundleIdentifier(const QString &id)
{
    std::lock_guard lock(g_identityMutex);
    g_bundleIdentifier = id;
}

QString detail::plainTypeName(const std::type_info &type)
{
    int status = 0;
    char *demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : type.name());
    // The demangler allocates with malloc; after a failure this is null, which free() accepts.
    std::free(demangled);
    // Template arguments go first because they may contain "::" themselves: a::Box<b::C> becomes
    // a::Box, then Box. The other order would give C>.
    if (const int lt = name.indexOf('<'); lt >= 0)
        name.truncate(lt);
    if (const int colons = name.lastIndexOf("::"); colons >= 0)
        name = name.mid(colons + 2);
    return name;
}

} // namespace orvane
