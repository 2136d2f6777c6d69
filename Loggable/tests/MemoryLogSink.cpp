/*
 * Appends entries to a vector under a mutex, so any thread may log while a test looks. entries()
 * returns a copy made under that lock, which later writes do not change.
 */
#include "Loggable/tests/MemoryLogSink.h"

#include <algorithm>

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

bool MemoryLogSink::contains(const QString &message) const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const LogEntry &e) { return e.message == message; });
}

void MemoryLogSink::clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

} // namespace orvane
