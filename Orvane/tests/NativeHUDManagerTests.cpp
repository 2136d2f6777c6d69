#include "ShellTestSupport.h"

#include "Loggable/tests/MemoryLogSink.h"
#include "Orvane/HUDWindows/NativeHUDManager.h"
#include "OrvaneCore/CoreSettings.h"
#include "Platform/NativeOSD/tests/RecordingOSDHandler.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {
class NativeHUDManagerTest : public ::testing::Test {
protected:
    void SetUp() override { Logger::setSink(logs); }
    void TearDown() override { Logger::setSink(nullptr); }

    std::unique_ptr<NativeHUDManager> makeManager()
    {
        auto handler = std::make_unique<RecordingOSDHandler>();
        recorder = handler.get();
        return std::make_unique<NativeHUDManager>(std::move(handler));
    }
    QStringList messages() const { return test::messagesOf(*logs, "NativeHUDManagerSubSystem"); }

    test::TempConfigHome home;
    std::shared_ptr<MemoryLogSink> logs = std::make_shared<MemoryLogSink>();
    RecordingOSDHandler *recorder = nullptr;
};

const Key<ExternalSourceSupport> &audio()
{
    return Keys::hideNativeHUDsForAudio();
}
const Key<ExternalSourceSupport> &brightness()
{
    return Keys::hideNativeHUDsForBrightness();
}
} // namespace

// Both features handled by the app itself: the desktop's OSD is restored
// once, at once.
TEST_F(NativeHUDManagerTest, TheFirstDecisionComesAtOnce)
{
    auto manager = makeManager();
    EXPECT_EQ(recorder->calls, QStringList{"unhide"});
    EXPECT_EQ(messages(), QStringList{"Disable Hiding Native OSD"});
}

TEST_F(NativeHUDManagerTest, HidesWhileEitherSourceIsOneTheDesktopAlsoSees)
{
    struct Row {
        ExternalSourceSupport audio, brightness;
        const char *call;
    };
    const auto orvane = ExternalSourceSupport::orvane(), system = ExternalSourceSupport::system(),
               lunar = ExternalSourceSupport::lunar(), betterDisplay = ExternalSourceSupport::betterDisplay(),
               unknown = ExternalSourceSupport{"Somebody"};
    const Row rows[] = {
        {system, orvane, "hide"},        {lunar, orvane, "hide"}, // a new outside source hides again
        {orvane, betterDisplay, "hide"}, {orvane, orvane, "unhide"},     {unknown, orvane, "unhide"},
        {orvane, unknown, "unhide"},     {lunar, betterDisplay, "hide"},
    };
    auto manager = makeManager();
    for (const auto &r : rows) {
        recorder->calls.clear();
        logs->clear();
        // Both changed, one after the other: each change decides again.
        audio().set(r.audio);
        brightness().set(r.brightness);
        ASSERT_FALSE(recorder->calls.isEmpty());
        EXPECT_EQ(recorder->calls.last(), r.call) << r.audio.name.toStdString() << "/" << r.brightness.name.toStdString();
        EXPECT_EQ(messages().last(), QString(r.call) == "hide" ? "Hiding Native OSD" : "Disable Hiding Native OSD");
    }
}

// Every call acts again; the manager keeps no flag of its own.
TEST_F(NativeHUDManagerTest, EveryCallReachesTheHandler)
{
    audio().set(ExternalSourceSupport::system());
    auto manager = makeManager();
    manager->unhide();
    manager->unhide();
    manager->hide();
    EXPECT_EQ(recorder->calls, (QStringList{"hide", "unhide", "unhide", "hide"}));
}

// A live manager decides beside the gone one; every manager logs each of
// its decisions, so a gone one that still decided would show in the count.
TEST_F(NativeHUDManagerTest, AManagerThatIsGoneDecidesNothing)
{
    NativeHUDManager::shared(); // lives on in this process, deciding too
    auto live = makeManager();
    RecordingOSDHandler *liveRecorder = recorder;
    auto gone = makeManager();
    gone.reset();
    liveRecorder->calls.clear();
    logs->clear();

    audio().set(ExternalSourceSupport::system());
    brightness().set(ExternalSourceSupport::lunar());
    test::drainEvents();
    ASSERT_EQ(liveRecorder->calls, (QStringList{"hide", "hide"}));
    EXPECT_EQ(messages().count("Hiding Native OSD"), 2 * liveRecorder->calls.size())
        << "the shared and the live manager";
    EXPECT_EQ(messages().size(), messages().count("Hiding Native OSD"));
}
