/*
 * Holds a published flag that a test flips by hand, standing in for a desktop with or without
 * compositing.
 */
#pragma once

#include "Platform/WindowShape/CompositingState.h"

namespace orvane {

// A compositing state a test sets.
class InMemoryCompositingState final : public CompositingState {
public:
    explicit InMemoryCompositingState(bool active = false) : m_active(active) {}

    bool isActive() const override { return m_active.get(); }
    Stream<bool> changes() const override { return m_active.changes(); }
    // Assigns without comparing, where X11CompositingState skips a value it already holds.
    void setActive(bool active) { m_active = active; }

private:
    Published<bool> m_active;
};

} // namespace orvane
