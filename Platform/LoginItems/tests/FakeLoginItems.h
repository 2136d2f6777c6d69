#pragma once

#include "Platform/LoginItems/LoginItems.h"

namespace orvane {

// A login item whose status the test sets and whose calls fail with the
// test's error while one is given.
class FakeLoginItems final : public LoginItems {
public:
    Status status() const override { return current; }
    std::optional<QString> registerApp() override
    {
        ++registers;
        if (error)
            return error;
        current = Status::enabled;
        return std::nullopt;
    }
    std::optional<QString> unregisterApp() override
    {
        ++unregisters;
        if (error)
            return error;
        current = Status::notRegistered;
        return std::nullopt;
    }

    Status current = Status::notRegistered;
    std::optional<QString> error;
    int registers = 0, unregisters = 0;
};

} // namespace orvane
