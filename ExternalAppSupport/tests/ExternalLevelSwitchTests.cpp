#include "ExternalAppSupport/ExternalLevelSwitch.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace orvane;
using SystemChanges = ExternalLevelSwitch::SystemChanges;

namespace {

// An outside app whose running state and reports a test sets; what starts
// and stops is written to a shared diary, in order.
class FakeApp final : public ExternalLevelSource {
public:
    FakeApp(ExternalSourceSupport source, std::vector<QString> &diary) : m_source(std::move(source)), m_diary(diary)
    {
        const QString name = m_source.name;
        m_reports.setOnSubscribe([this, name](QUuid) { m_diary.push_back(name + " on"); });
        m_reports.setOnTermination([this, name](QUuid) { m_diary.push_back(name + " off"); });
    }

    ExternalSourceSupport source() const override { return m_source; }
    Stream<bool> isRunning() const override { return running.values(); }
    Stream<LevelReport> reports() const override { return m_reports.stream(); }

    void send(const LevelReport &r) { m_reports.send(r); }
    void finishReports() { m_reports.finish(); }
    int listeners() const { return m_reports.subscriberCount(); }

    // Gives each subscriber the present state and then what is assigned, repeats included, so the
    // switch has to drop those itself.
    Published<bool> running{false};

private:
    ExternalSourceSupport m_source;
    std::vector<QString> &m_diary;
    Channel<LevelReport> m_reports;
};

class ExternalLevelSwitchTest : public ::testing::Test {
protected:
    ExternalLevelSwitch levels(SystemChanges mode) { return ExternalLevelSwitch({&lunar, &betterDisplay}, mode); }

    std::optional<Subscription> follow(const ExternalLevelSwitch &s, const ExternalSourceSupport &selected,
                                       bool toldOfTheEnd = false)
    {
        // Stays empty unless asked for, which also takes reportsOf down its shorter path without
        // an end callback.
        ExternalLevelSwitch::EndFn onEnd;
        if (toldOfTheEnd)
            onEnd = [this] { diary.push_back("reports ended"); };
        return s.follow(
            selected, [this](const LevelReport &r) { handled.push_back(r); },
            [this] {
                diary.push_back("system on");
                return Subscription([this] { diary.push_back("system off"); });
            },
            onEnd);
    }

    // Declared before the apps, which hold a reference to it, so it is destroyed after them.
    std::vector<QString> diary;
    std::vector<LevelReport> handled;
    FakeApp lunar{ExternalSourceSupport::lunar(), diary};
    FakeApp betterDisplay{ExternalSourceSupport::betterDisplay(), diary};
};

} // namespace

TEST_F(ExternalLevelSwitchTest, OnlyTheOutsideAppsAreFollowed)
{
    const auto s = levels(SystemChanges::alongside);
    EXPECT_EQ(s.app(ExternalSourceSupport::lunar()), &lunar);
    EXPECT_EQ(s.app(ExternalSourceSupport::betterDisplay()), &betterDisplay);
    // The lower-case name is there because names are compared exactly, case included.
    for (const auto &other :
         {ExternalSourceSupport::orvane(), ExternalSourceSupport::system(), ExternalSourceSupport{"lunar"}}) {
        EXPECT_EQ(s.app(other), nullptr) << other.name.toStdString();
        EXPECT_FALSE(follow(s, other)) << other.name.toStdString();
    }
    EXPECT_TRUE(diary.empty());
}

TEST_F(ExternalLevelSwitchTest, BesideTheAppTheSystemIsFollowedWhetherTheAppRunsOrNot)
{
    // The switch is a temporary that is gone after this line, so what follow returns must not
    // depend on it.
    auto following = follow(levels(SystemChanges::alongside), ExternalSourceSupport::betterDisplay());
    ASSERT_TRUE(following);
    // None of these three changes may leave a trace in the diary, and the report sent after the
    // app has quit is still handled.
    lunar.running = true;
    betterDisplay.running = true;
    betterDisplay.running = false;
    betterDisplay.send(LevelReport::volume(4, 0.5));
    lunar.send(LevelReport::volume(4, 0.9));
    EXPECT_EQ(handled, (std::vector<LevelReport>{LevelReport::volume(4, 0.5)}));
    following->cancel();
    EXPECT_EQ(diary, (std::vector<QString>{"BetterDisplay on", "system on", "BetterDisplay off", "system off"}));
}

TEST_F(ExternalLevelSwitchTest, AsStandInTheSystemTakesOverWhileTheAppIsNotRunning)
{
    auto following = follow(levels(SystemChanges::whileNotRunning), ExternalSourceSupport::lunar());
    ASSERT_TRUE(following);
    // The app is not running yet, so its reports have no subscriber and the system is followed.
    EXPECT_EQ(lunar.listeners(), 0);
    lunar.running = true;
    lunar.running = true; // said again: nothing to hand over
    lunar.send(LevelReport::brightness(4294967297, 0.25)); // a display number past 32 bits
    lunar.running = false;
    lunar.send(LevelReport::brightness(1, 0.75)); // too late: nobody listens
    EXPECT_EQ(handled, (std::vector<LevelReport>{LevelReport::brightness(4294967297, 0.25)}));
    following->cancel();
    lunar.running = true; // no longer followed
    EXPECT_EQ(diary, (std::vector<QString>{"system on", "system off", "Lunar on", "Lunar off", "system on", "system off"}));
}

// The brightness model clears BetterDisplay's symbol when its reports stop:
// told once each time, however they stop.
TEST_F(ExternalLevelSwitchTest, TheEndOfTheReportsIsToldOnceHoweverItComes)
{
    // Both modes must pass the same check, though the end callback is reached through standIn in
    // one of them.
    for (auto mode : {SystemChanges::alongside, SystemChanges::whileNotRunning}) {
        diary.clear();
        betterDisplay.running = true;
        auto following = follow(levels(mode), ExternalSourceSupport::betterDisplay(), true);
        // The end is told here, and the cancel that follows would tell it again if it were not
        // remembered.
        betterDisplay.finishReports(); // the app's stream ended
        following->cancel();
        EXPECT_EQ(std::count(diary.begin(), diary.end(), "reports ended"), 1);
    }
    diary.clear();
    auto following = follow(levels(SystemChanges::whileNotRunning), ExternalSourceSupport::betterDisplay(), true);
    // The app still runs from the loop above, so the diary starts with its reports. Their end is
    // told after they stop and before the system starts, so a symbol can be cleared before a
    // system change arrives.
    betterDisplay.running = false; // the app quit: the system takes over
    EXPECT_EQ(diary, (std::vector<QString>{"BetterDisplay on", "BetterDisplay off", "reports ended", "system on"}));
    following->cancel(); // nothing of the app's left to end
    EXPECT_EQ(std::count(diary.begin(), diary.end(), "reports ended"), 1);
}
