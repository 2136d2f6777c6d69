/*
 * Tests the session path as plain text, then whole writes against a private bus and a umockdev
 * panel. The bed tests cover a logind that sets the level, one whose session lacks the method, and
 * a bus without logind. Each of them checks both the result passed to done and the text left in
 * the brightness file.
 */
#include "Platform/Backlight/BacklightWriter.h"
#include "Platform/Backlight/tests/LogindMock.h"
#include "Platform/Backlight/tests/SysfsTestBed.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

// "2" is escaped because a digit stands first, while the one in "c1" may stay. In the third case
// 2d and 2e are the hex codes of the dash and the dot.
TEST(BacklightWriter, SessionPathIsTheEscapedIdOrAuto)
{
    struct Case {
        QString id, path;
    } cases[] = {
        {"c1", "/org/freedesktop/login1/session/c1"},
        {"2", "/org/freedesktop/login1/session/_32"},
        {"a-b.c", "/org/freedesktop/login1/session/a_2db_2ec"},
        {"", "/org/freedesktop/login1/session/auto"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BacklightWriter::sessionPath(c.id), c.path) << qPrintable(c.id);
}

class BacklightWriterOnTestBed : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QString why = SysfsTestBed::unavailableReason(); !why.isEmpty())
            GTEST_SKIP() << qPrintable(why);
        bed = std::make_unique<SysfsTestBed>();
        sysPath = bed->addDevice("backlight", "intel_backlight",
                                 {{"brightness", "500"}, {"max_brightness", "1000"}, {"type", "raw"}});
        // Must be set before write() below makes a writer, whose constructor reads it. The id
        // matches the session that the tests add to the mock.
        qputenv("XDG_SESSION_ID", "c1");
    }
    std::optional<bool> write(int raw)
    {
        BacklightWriter writer(bus.connection());
        std::optional<bool> result;
        writer.write(device, raw, [&](bool ok) { result = ok; });
        EXPECT_FALSE(result) << "done ran inside write()";
        // If no answer comes within the wait, the result stays empty and the comparison with true
        // fails. The local writer then takes its callback with it, so nothing writes to result
        // after it is gone.
        waitUntil([&] { return result.has_value(); }, 5000);
        return result;
    }
    PrivateBus bus;
    std::unique_ptr<SysfsTestBed> bed;
    QString sysPath;
    BacklightDevice device{"backlight", "intel_backlight"};
};

TEST_F(BacklightWriterOnTestBed, WritesThroughTheSessionsSetBrightness)
{
    LogindMock logind(bus);
    if (QString why = logind.start("c1"); !why.isEmpty())
        GTEST_SKIP() << qPrintable(why);
    EXPECT_EQ(write(620), true);
    // Comparing the whole list also shows that there was exactly one call.
    EXPECT_EQ(logind.brightnessCalls(), QStringList{"backlight intel_backlight 620"});
    EXPECT_EQ(bed->attribute(sysPath, "brightness"), "620");
}

TEST_F(BacklightWriterOnTestBed, WritesTheFileWhenLogindHasNoWayToSetIt)
{
    LogindMock logind(bus);
    // With false the session has no SetBrightness, so the call comes back as an error and the
    // writer turns to the file.
    if (QString why = logind.start("c1", false); !why.isEmpty())
        GTEST_SKIP() << qPrintable(why);
    EXPECT_EQ(write(80), true);
    EXPECT_TRUE(logind.brightnessCalls().isEmpty());
    EXPECT_EQ(bed->attribute(sysPath, "brightness"), "80");
}

TEST_F(BacklightWriterOnTestBed, WritesTheFileWithoutLogind)
{
    // A running bus makes this the case of a call that fails for want of the service, not that of
    // a writer without a connection.
    ASSERT_TRUE(bus.isRunning());
    EXPECT_EQ(write(7), true);
    EXPECT_EQ(bed->attribute(sysPath, "brightness"), "7");
}
