#pragma once

#include "Platform/KeyboardBacklight/KeyboardBacklight.h"

#include <vector>

namespace orvane {

// A keyboard light in memory, for tests: its steps, and every step written.
class InMemoryKeyboardBacklight final : public KeyboardBacklight {
public:
    explicit InMemoryKeyboardBacklight(int maxLevel = 3, int rawLevel = 0) : m_max(maxLevel), m_raw(rawLevel) {}

    int rawLevel() const override { return m_raw; }
    int maxLevel() const override { return m_max; }
    Stream<float> changes() const override { return m_changes.stream(); }

    // A change made elsewhere (a key the firmware handles), announced.
    void changeElsewhere(int raw);
    const std::vector<int> &writes() const { return m_writes; }

protected:
    void writeRaw(int raw) override;

private:
    int m_max;
    int m_raw;
    std::vector<int> m_writes;
    Channel<float> m_changes;
};

} // namespace orvane
