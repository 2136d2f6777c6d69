#include "Loggable/tests/MemoryLogSink.h"
#include "Platform/NativeOSD/DesktopOSDHandler.h"

#include <gtest/gtest.h>

using namespace orvane;

// The Linux handler only says what it would do, every time it is asked.
TEST(DesktopOSDHandler, LogsEveryCallAndSignalsNothing)
{
    auto sink = std::make_shared<MemoryLogSink>();
    Logger::setSink(sink);
    DesktopOSDHandler handler;
    handler.hide();
    handler.hide();
    handler.unhide();
    const auto entries = sink->entries();
    ASSERT_EQ(entries.size(), 3u);
    for (const auto &e : entries)
        EXPECT_EQ(e.category, "NativeOSDSubSystem");
    EXPECT_TRUE(entries[0].message.startsWith("Would stop the system OSD process"));
    EXPECT_EQ(entries[1].message, entries[0].message);
    EXPECT_TRUE(entries[2].message.startsWith("Would end the stopped system OSD process"));
    Logger::setSink(nullptr);
}
