#include "Loggable/tests/MemoryLogSink.h"

namespace orvane {

void MemoryLogSink::write(const LogEntry &entry)
{
    std::lock_guard lock(m_mutex);
    m_entries.push_back(entry);
}

std::vector<LogEntry> MemoryLogSink::entries() const
{
    std::lock_guard lock(m_mutex);
    return m_entries;
}

void MemoryLogSink::clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

} // namespace orvane
