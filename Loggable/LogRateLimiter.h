#pragma once

#include "Loggable/Logger.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <vector>

namespace orvane {

// Keeps a flood of like lines from rotating the log away. Lines of one shape
// (the same subsystem, category, level and text, every run of digits aside)
// pass at most `burst` times per window; the rest are counted, and once the
// window is over one line says how many were left out and what they were
// like. Time is the entries' own. Not thread-safe: the sink holds its lock.
class LogRateLimiter {
public:
    explicit LogRateLimiter(int burst = 20, std::chrono::seconds window = std::chrono::seconds(60));

    // What to write for entry, in order: the notes of windows that have
    // ended, then the entry itself unless its shape is over its budget.
    std::vector<LogEntry> admit(const LogEntry &entry);
    // The notes of every window that left lines out, as of now.
    std::vector<LogEntry> flush(const QDateTime &now);
    // The same by the system clock, which still works late in the exit, when
    // Qt may have let go of its clock data.
    std::vector<LogEntry> flush();

    // Shapes followed at once; beyond them new shapes share one budget per
    // subsystem, category and level.
    static constexpr int maxShapes = 1024;

private:
    struct Window {
        qint64 start = 0; // ms since the epoch
        int passed = 0;
        qint64 leftOut = 0;
        LogEntry firstLeftOut;
    };

    QString keyOf(const LogEntry &entry) const;
    bool isOver(const Window &w, qint64 now) const;
    void sweep(qint64 now, const QDateTime &time, std::vector<LogEntry> &notes);
    static LogEntry note(const Window &w, const QDateTime &time);

    int m_burst;
    qint64 m_windowMs;
    QHash<QString, Window> m_windows;
    qint64 m_lastSweep = 0;
};

} // namespace orvane
