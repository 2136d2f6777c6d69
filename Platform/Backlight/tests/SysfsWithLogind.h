#pragma once

#include "Platform/Backlight/tests/LogindMock.h"
#include "Platform/Backlight/tests/SysfsTestBed.h"

#include <gtest/gtest.h>

#include <memory>

namespace orvane::test {

// A test on umockdev's /sys with logind on a private system bus, our session
// "c1" able to set brightness; the code under test gets bus.connection().
// Skips where either can't run.
class SysfsWithLogind : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QString why = SysfsTestBed::unavailableReason(); !why.isEmpty())
            GTEST_SKIP() << qPrintable(why);
        qputenv("XDG_SESSION_ID", "c1");
        // First: logind writes into the bed that is there when it starts.
        bed = std::make_unique<SysfsTestBed>();
        if (QString why = logind.start("c1", logindSetsBrightness); !why.isEmpty())
            GTEST_SKIP() << qPrintable(why);
    }

    bool logindSetsBrightness = true;
    PrivateBus bus;
    std::unique_ptr<SysfsTestBed> bed;
    LogindMock logind{bus};
};

} // namespace orvane::test
