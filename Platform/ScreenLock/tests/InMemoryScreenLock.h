#pragma once

#include "Platform/ScreenLock/ScreenLock.h"

namespace orvane {

// A lock state that a test sets by hand.
class InMemoryScreenLock : public ScreenLock {
public:
    Stream<bool> lockedStates() const override
    {
        return Stream<bool>::currentThenChanges([this] { return m_locked; }, m_changes.stream()).removeDuplicates();
    }

    void setLocked(bool locked)
    {
        m_locked = locked;
        m_changes.send(locked);
    }

private:
    bool m_locked = false;
    Channel<bool> m_changes;
};

} // namespace orvane
