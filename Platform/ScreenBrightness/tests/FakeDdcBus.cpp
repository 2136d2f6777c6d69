/*
 * Plays a DDC bus whose monitors live in a state object shared with the test. Buses made by the
 * factory lock that state for each call, note the calling thread's name, then read or change it. A
 * test can hold writeGate to stall writes while it watches them through the locking getters.
 */
#include "Platform/ScreenBrightness/tests/FakeDdcBus.h"

#include <QThread>

namespace orvane::test {

namespace {

class FakeDdcBus final : public DdcBus {
public:
    explicit FakeDdcBus(std::shared_ptr<FakeDdcState> state) : m_state(std::move(state)) {}

    QString open() override
    {
        std::lock_guard lock(m_state->mutex);
        note();
        return m_state->problem;
    }
    std::vector<DdcMonitor> monitors() override
    {
        std::lock_guard lock(m_state->mutex);
        note();
        std::vector<DdcMonitor> out;
        for (size_t i = 0; i < m_state->monitors.size(); ++i)
            out.push_back({int(i), m_state->monitors[i].edid});
        return out;
    }
    std::optional<DdcLevel> readBrightness(int monitor) override
    {
        std::lock_guard lock(m_state->mutex);
        note();
        const auto &m = m_state->monitors.at(monitor);
        if (!m.answers)
            return std::nullopt;
        return m.level;
    }
    bool writeBrightness(int monitor, int value) override
    {
        {
            // Counted and unlocked before the gate: were the mutex kept while waiting there, a
            // test holding the gate would block in writesStartedSoFar().
            std::lock_guard lock(m_state->mutex);
            ++m_state->writesStarted;
        }
        std::lock_guard gate(m_state->writeGate);
        std::lock_guard lock(m_state->mutex);
        note();
        auto &m = m_state->monitors.at(monitor);
        // Recorded even when the monitor doesn't answer, so failed tries show up in writesSoFar()
        // too.
        m_state->writes.emplace_back(monitor, value);
        if (!m.answers)
            return false;
        m.level.current = value;
        return true;
    }

private:
    // The caller must hold the mutex, since threadsSoFar() reads the same list from the test's
    // thread.
    void note() { m_state->callThreads << QThread::currentThread()->objectName(); }
    std::shared_ptr<FakeDdcState> m_state;
};

} // namespace

std::function<std::unique_ptr<DdcBus>()> FakeDdcState::factory(std::shared_ptr<FakeDdcState> state)
{
    return [state] { return std::make_unique<FakeDdcBus>(state); };
}

std::vector<std::pair<int, int>> FakeDdcState::writesSoFar()
{
    std::lock_guard lock(mutex);
    return writes;
}

int FakeDdcState::writesStartedSoFar()
{
    std::lock_guard lock(mutex);
    return writesStarted;
}

QStringList FakeDdcState::threadsSoFar()
{
    std::lock_guard lock(mutex);
    return callThreads;
}

QByteArray fakeEdid(const QByteArray &name)
{
    QByteArray edid(128, '\0');
    const char header[] = {0, char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), 0};
    edid.replace(0, 8, QByteArray(header, 8));
    // Descriptor 4: the monitor's name (tag 0xFC).
    edid[108 + 3] = char(0xFC);
    // At most 13 bytes are swapped for as many, so the block stays 128 long: a 7-letter name fills
    // bytes 113 to 119 and the rest stay zero.
    edid.replace(108 + 5, qMin<qsizetype>(name.size(), 13), name.left(13));
    return edid;
}

} // namespace orvane::test
