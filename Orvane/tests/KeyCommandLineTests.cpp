// `orvane --key …`: what the command line reads, the app's D-Bus method that
// takes the key, and the short-lived caller's answers.
#include "Orvane/Shell/CommandLine.h"
#include "Orvane/Shell/IntentsService.h"
#include "Orvane/Shell/KeyCommandLine.h"
#include "Orvane/Shell/KeyCommandService.h"
#include "TestSupport/DBusMock.h"
#include "TestSupport/TestSupport.h"

#include <QDBusPendingCallWatcher>
#include <QTextStream>

#include <gtest/gtest.h>

using namespace orvane;
using Kind = CommandLineRequest::Kind;
using Transition = KeyCommand::Transition;
using Event = MediaKeySource::Event;

namespace {

// One row of the table below. When key is set, the parse must succeed and give that command; when
// it is empty, the parse must end in a usage error whose text contains errorPart.
struct CommandLineCase {
    QStringList arguments;
    std::optional<KeyCommand> key; // none: a usage error
    QString errorPart = {};
};

TEST(KeyCommandLine, ReadsOneKeyWithItsModifiersAndTransition)
{
    const KeyModifiers shiftAlt{KeyModifiers::shift | KeyModifiers::alt};
    // The first rows also settle the defaults and the order: without --press or --release the
    // transition is a tap, --modifiers may stand before --key, and an empty modifier list is the
    // same as none.
    const CommandLineCase cases[] = {
        {{"--key", "volume-up"}, KeyCommand{MediaKey::volumeUp, {}, Transition::tap}},
        {{"--key=mute"}, KeyCommand{MediaKey::mute, {}, Transition::tap}},
        {{"--key", "volume-down", "--modifiers", "shift,alt"}, KeyCommand{MediaKey::volumeDown, shiftAlt, Transition::tap}},
        {{"--modifiers", "control", "--key", "brightness-up"},
         KeyCommand{MediaKey::brightnessUp, {KeyModifiers::control}, Transition::tap}},
        {{"--key", "keyboard-light-up", "--press"}, KeyCommand{MediaKey::keyboardBrightnessUp, {}, Transition::press}},
        {{"--key", "keyboard-light-up", "--release"}, KeyCommand{MediaKey::keyboardBrightnessUp, {}, Transition::release}},
        {{"--key", "next", "--modifiers", ""}, KeyCommand{MediaKey::next, {}, Transition::tap}},
        // Usage errors: exit code 2 before anything is sent.
        {{"--key", "louder"}, std::nullopt, "unknown key \"louder\""},
        {{"--key", "volume-up", "--modifiers", "shift,meta"}, std::nullopt, "unknown modifier \"meta\""},
        {{"--key", "volume-up", "--press", "--release"}, std::nullopt, "not both"},
        {{"--key", "volume-up", "--key", "mute"}, std::nullopt, "one --key"},
        {{"--modifiers", "shift"}, std::nullopt, "go with --key"},
        {{"--release"}, std::nullopt, "go with --key"},
        {{"--key", "volume-up", "--quit"}, std::nullopt, "one option at a time"},
        {{"--key"}, std::nullopt, "Missing value"},
        {{"--key", "volume-up", "extra"}, std::nullopt, "Unexpected argument"},
    };
    for (const CommandLineCase &c : cases) {
        // The rows share the same checks, so a failure names the arguments it came from.
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CommandLineRequest request = CommandLine::parse(c.arguments);
        if (c.key) {
            // A fatal check: a row that does not parse ends the test here, and the rows after it
            // are not tried.
            ASSERT_EQ(request.kind, Kind::key) << request.error.toStdString();
            EXPECT_EQ(request.key, c.key);
        } else {
            EXPECT_EQ(request.kind, Kind::usageError);
            EXPECT_TRUE(request.error.contains(c.errorPart)) << request.error.toStdString();
        }
    }
    EXPECT_TRUE(CommandLine::usage().contains("--key <key>"));
    EXPECT_TRUE(CommandLine::usage().contains("--modifiers <list>"));
}

// The app's side on a bus of its own, called as the command line calls it.
class KeyCommandServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning()) << "dbus-daemon";
        serviceSide = bus.newConnection();
        // The object is offered before the name is registered, so a caller that finds the name on
        // the bus also finds the object behind it.
        ASSERT_TRUE(service.offerOn(serviceSide));
        ASSERT_TRUE(serviceSide.registerService(IntentsService::serviceName));
    }
    // Qt keeps named connections in a table of its own; letting go of the member alone would leave
    // this one open.
    void TearDown() override { QDBusConnection::disconnectFromBus(serviceSide.name()); }

    // Sends Key from the bus's own connection to the service on serviceSide and returns the reply,
    // be it a result or an error. Both ends live in this process, so the call is asynchronous: a
    // blocking one would hold up the thread that has to answer it.
    QDBusMessage call(const QVariantList &arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(IntentsService::serviceName, KeyCommandService::objectPath,
                                                              KeyCommandService::interfaceName, "Key");
        message.setArguments(arguments);
        QDBusPendingCallWatcher watcher(bus.connection().asyncCall(message));
        // Not an ASSERT, which cannot be used in a function that returns a value. After a timeout
        // the reply is an invalid message, neither a result nor an error.
        EXPECT_TRUE(test::waitUntil([&] { return watcher.isFinished(); }));
        return watcher.reply();
    }

    test::PrivateBus bus;
    QDBusConnection serviceSide{QString()};
    // Shared by the service, which is handed the keys, and the source a test starts on it. It must
    // stay declared before service, whose initialiser uses it.
    std::shared_ptr<KeyInbox> inbox = std::make_shared<KeyInbox>();
    KeyCommandService service{inbox};
    // Filled by the source's callback. As a fixture member it outlives the source, which is local
    // to the test.
    std::vector<Event> heard;
};

// The order of the steps matters: the first call has to come before a source exists, and heard
// gathers events up to the count at the end.
TEST_F(KeyCommandServiceTest, AKeyReachesTheRunningSourceAndEveryRefusalSaysWhy)
{
    EXPECT_EQ(call({"volume-up", QStringList(), "tap"}).errorName(), KeyCommandService::keyNotTaken)
        << "no source runs";

    CommandKeySource source(inbox);
    ASSERT_TRUE(
        source.start({MediaKey::volumeUp | MediaKey::volumeDown, false}, [&](const Event &e) { heard.push_back(e); }));
    EXPECT_EQ(call({"volume-down", QStringList{"shift", "alt"}, ""}).type(), QDBusMessage::ReplyMessage);
    const KeyModifiers shiftAlt{KeyModifiers::shift | KeyModifiers::alt};
    // One call brings two events, the press (true) and then the release (false), both with the
    // modifiers sent.
    EXPECT_EQ(heard,
              (std::vector<Event>{{MediaKey::volumeDown, true, false, shiftAlt},
                                  {MediaKey::volumeDown, false, false, shiftAlt}}));

    // A key the service knows but the source was not started for, so the error is keyNotTaken and
    // not InvalidArgs.
    const QDBusMessage notWatched = call({"brightness-up", QStringList(), "tap"});
    EXPECT_EQ(notWatched.errorName(), KeyCommandService::keyNotTaken);
    EXPECT_TRUE(notWatched.errorMessage().contains("event mode")) << notWatched.errorMessage().toStdString();

    // Words it does not know, and arguments of the wrong types.
    for (const QVariantList &bad :
         {QVariantList{"volume-upp", QStringList(), "tap"}, QVariantList{"volume-up", QStringList{"shift; rm -rf /"}, "tap"},
          QVariantList{"volume-up", QStringList(), "hold"}, QVariantList{QString(100000, 'x'), QStringList(), "tap"}}) {
        const QDBusMessage reply = call(bad);
        EXPECT_EQ(reply.errorName(), "org.freedesktop.DBus.Error.InvalidArgs") << reply.errorMessage().toStdString();
        // The 100,000-character word must not come back whole in the error text.
        EXPECT_LT(reply.errorMessage().size(), 400);
    }
    // A number where the key's name belongs. Just the reply's type is checked here, not which
    // error it is.
    EXPECT_EQ(call({128, QStringList(), "tap"}).type(), QDBusMessage::ErrorMessage);
    // Still the press and release of volume-down from above.
    EXPECT_EQ(heard.size(), 2u) << "nothing refused reached the source";
}

TEST(KeyCommandLine, WithNoOrvaneOnTheBusItSaysSoAndFails)
{
    // Nothing registers the service name on this bus, so the call finds nobody to take it.
    test::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon";
    QString errors;
    QTextStream err(&errors);
    EXPECT_EQ(KeyCommandLine::run({MediaKey::volumeUp, {}, Transition::tap}, bus.connection(), err), 1);
    // Compares the whole text, so one extra line or a missing newline fails too.
    EXPECT_EQ(errors, "orvane: Orvane is not running\n");
}

} // namespace
