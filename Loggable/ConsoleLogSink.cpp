/*
 * Prints the messages the rate limiter lets through, one per line; print uses the stream without
 * locking, so write and the destructor hold the mutex around it.
 */
#include "Loggable/ConsoleLogSink.h"

namespace orvane {

ConsoleLogSink::ConsoleLogSink(FILE *stream, LogRateLimiter limiter) : m_stream(stream), m_limiter(std::move(limiter))
{}

ConsoleLogSink::~ConsoleLogSink()
{
    std::lock_guard lock(m_mutex);
    print(m_limiter.flush());
}

void ConsoleLogSink::write(const LogEntry &entry)
{
    std::lock_guard lock(m_mutex);
    print(m_limiter.admit(entry));
}

void ConsoleLogSink::print(const std::vector<LogEntry> &entries)
{
    for (const LogEntry &e : entries) {
        const QByteArray line = e.message.toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), m_stream);
    }
    // One flush per batch, and none when nothing was admitted.
    if (!entries.empty())
        std::fflush(m_stream);
}

} // namespace orvane
