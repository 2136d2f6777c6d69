/*
 * Keeps the light's step as a plain number and records a write even when that step is already set.
 */
#include "Platform/KeyboardBacklight/tests/InMemoryKeyboardBacklight.h"

namespace orvane {

void InMemoryKeyboardBacklight::changeElsewhere(int raw)
{
    m_raw = raw;
    m_changes.send(brightness());
}

void InMemoryKeyboardBacklight::writeRaw(int raw)
{
    m_writes.push_back(raw);
    if (raw == m_raw)
        return;
    m_raw = raw;
    m_changes.send(brightness());
}

} // namespace orvane
