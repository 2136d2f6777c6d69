#pragma once

#include "Loggable/LogRateLimiter.h"
#include "Loggable/Logger.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace orvane {

// Lines the app prints on its standard output as it runs (a notification it
// skipped and why), apart from its log file: each entry's message, one line.
// Any local program can make the app print such a line (a D-Bus signal
// will do), so like lines are thinned by the same LogRateLimiter as the log
// file: a few of each shape a minute, then one "Left out N more lines like:
// …". The notes of what was left out come with the next line after the
// window, and when the sink goes. Safe from any thread.
class ConsoleLogSink : public LogSink {
public:
    explicit ConsoleLogSink(FILE *stream = stdout, LogRateLimiter limiter = LogRateLimiter());
    ~ConsoleLogSink() override;

    void write(const LogEntry &entry) override;

private:
    void print(const std::vector<LogEntry> &entries);

    FILE *m_stream;
    std::mutex m_mutex;
    LogRateLimiter m_limiter;
};

} // namespace orvane
