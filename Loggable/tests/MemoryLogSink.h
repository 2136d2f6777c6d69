#pragma once

#include "Loggable/Logger.h"

#include <mutex>
#include <vector>

namespace orvane {

// Keeps entries in memory; tests read them back.
class MemoryLogSink : public LogSink {
public:
    void write(const LogEntry &entry) override;
    std::vector<LogEntry> entries() const;
    // Whether an entry's message is exactly message.
    bool contains(const QString &message) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<LogEntry> m_entries;
};

} // namespace orvane
