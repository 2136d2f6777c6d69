/*
 * Thins repeated log lines by counting them per shape in windows timed by the entries themselves.
 * admit clears out ended windows from time to time, then finds the entry's window by key and
 * either passes the entry or counts it as left out; flush ends all windows at once. What was left
 * out comes back as a note built from the first such entry.
 */
#include "Loggable/LogRateLimiter.h"

#include <chrono>

namespace orvane {

namespace {
// Enough of a line to tell its kind.
constexpr qsizetype shapeLength = 160;
constexpr qsizetype exampleLength = 300;
constexpr qint64 sweepEveryMs = 1000;

// "took 345 ms" and "took 8 ms" both become "took # ms". Only the first 160 characters count, so
// lines that differ later are alike.
QString shapeOf(const QString &message)
{
    QString shape;
    shape.reserve(qMin(message.size(), shapeLength));
    for (const QChar c : QStringView(message).left(shapeLength)) {
        if (!c.isDigit())
            shape += c;
        else if (!shape.endsWith(u'#'))
            shape += u'#';
    }
    return shape;
}
} // namespace

LogRateLimiter::LogRateLimiter(int burst, std::chrono::seconds window)
    : m_burst(burst), m_windowMs(std::chrono::milliseconds(window).count())
{}

QString LogRateLimiter::keyOf(const LogEntry &e) const
{
    QString key = e.subsystem + u'\x1f' + e.category + u'\x1f' + logLevelName(e.level) + u'\x1f';
    const QString shape = shapeOf(e.message);
    // A shape already followed keeps its own window when the table is full. The shared keys are
    // inserted too, so the table can grow somewhat past maxShapes.
    if (m_windows.size() < maxShapes || m_windows.contains(key + shape))
        return key + shape;
    return key; // too many shapes at once: they share one budget
}

bool LogRateLimiter::isOver(const Window &w, qint64 now) const
{
    // A clock set back starts afresh too.
    return now - w.start >= m_windowMs || now < w.start;
}

LogEntry LogRateLimiter::note(const Window &w, const QDateTime &time)
{
    LogEntry n = w.firstLeftOut;
    n.time = time;
    QString example = w.firstLeftOut.message.left(exampleLength);
    if (example.size() < w.firstLeftOut.message.size())
        example += QStringLiteral("...");
    n.message = QStringLiteral("Left out %1 more lines like: %2").arg(w.leftOut).arg(example);
    return n;
}

void LogRateLimiter::sweep(qint64 now, const QDateTime &time, std::vector<LogEntry> &notes)
{
    m_lastSweep = now;
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        if (!isOver(*it, now)) {
            ++it;
            continue;
        }
        if (it->leftOut > 0)
            notes.push_back(note(*it, time));
        it = m_windows.erase(it);
    }
}

std::vector<LogEntry> LogRateLimiter::admit(const LogEntry &entry)
{
    std::vector<LogEntry> out;
    const qint64 now = entry.time.toMSecsSinceEpoch();
    if (now - m_lastSweep >= sweepEveryMs || now < m_lastSweep)
        sweep(now, entry.time, out);
    const QString key = keyOf(entry);
    auto it = m_windows.find(key);
    // The last sweep may be up to a second old, so this window can have ended since; its note goes
    // out before the entry that opens the next one.
    if (it != m_windows.end() && isOver(*it, now)) {
        if (it->leftOut > 0)
            out.push_back(note(*it, entry.time));
        m_windows.erase(it);
        it = m_windows.end();
    }
    if (it == m_windows.end()) {
        m_windows.insert(key, Window{now, 1, 0, {}});
        out.push_back(entry);
        return out;
    }
    // With a burst of 20, the line that opened the window and the next 19 pass; the 21st is kept
    // as the example, and later ones are only counted.
    if (it->passed < m_burst) {
        ++it->passed;
        out.push_back(entry);
    } else if (it->leftOut++ == 0) {
        it->firstLeftOut = entry;
    }
    return out;
}

std::vector<LogEntry> LogRateLimiter::flush(const QDateTime &now)
{
    std::vector<LogEntry> notes;
    for (const Window &w : std::as_const(m_windows))
        if (w.leftOut > 0)
            notes.push_back(note(w, now));
    // Starts every shape afresh, so a second flush doesn't repeat the notes.
    m_windows.clear();
    return notes;
}

std::vector<LogEntry> LogRateLimiter::flush()
{
    using namespace std::chrono;
    const auto now = duration_cast<milliseconds>(system_clock::now().time_since_epoch());
    return flush(QDateTime::fromMSecsSinceEpoch(now.count(), Qt::UTC));
}

} // namespace orvane
