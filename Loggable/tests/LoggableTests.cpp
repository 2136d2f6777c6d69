/*
 * Follows entries from a type's logger to the sinks and back. The first tests catch them in memory
 * to check category, subsystem and level. The file sink tests write to a temporary folder and read
 * the entries back, covering permissions, rollover, damaged lines and the thinning of repeated
 * lines. The last test checks the same thinning on the console. Sinks and bundle identifier are
 * process-wide, so a test that changes them has to put them back.
 */
#include "Loggable/FileLogSink.h"
#include "Loggable/Loggable.h"
#include "Loggable/tests/CapturedConsole.h"
#include "Loggable/tests/MemoryLogSink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace orvane;

namespace {
class KeyManager : public Loggable<KeyManager> {};
// Its own identifier() hides the inherited one, and Loggable reaches it through Self, so the
// category is AudioSubSystem and not AudioModelSubSystem.
class AudioModel : public Loggable<AudioModel> {
public:
    static QString identifier() { return "Audio"; }
};
// A template, to check that the argument list is dropped from the category: Boxed<int> logs as
// BoxedSubSystem.
template <class T>
class Boxed : public Loggable<Boxed<T>> {};

// Catches what is logged while it lives. The null at the end makes the logger fall back to its
// default sink, so no later test writes into this one.
struct SinkScope {
    std::shared_ptr<MemoryLogSink> sink = std::make_shared<MemoryLogSink>();
    SinkScope() { Logger::setSink(sink); }
    ~SinkScope() { Logger::setSink(nullptr); }
};

// Permission bits only; the file type bits are masked off so that the result compares with 0700 or
// 0600.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}
} // namespace

TEST(Loggable, CategoryIsTheTypeIdentifierFollowedBySubSystem)
{
    SinkScope scope;
    KeyManager().logger().info("hello");
    AudioModel::logger().error("Switching to Speakers");
    Boxed<int>::logger().debug("x");
    const auto entries = scope.sink->entries();
    // An assertion that ends the test, because the lines below index into the entries.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].category, "KeyManagerSubSystem");
    EXPECT_EQ(entries[0].subsystem, "com.plovix.Orvane");
    EXPECT_EQ(entries[0].level, LogLevel::Info);
    EXPECT_EQ(entries[1].category, "AudioSubSystem");
    EXPECT_EQ(entries[1].message, "Switching to Speakers");
    EXPECT_EQ(entries[2].category, "BoxedSubSystem");
    EXPECT_EQ(entries[0].pid, QCoreApplication::applicationPid());
}

TEST(Loggable, TheSubsystemFollowsTheProcessIdentity)
{
    SinkScope scope;
    AppIdentity::setBundleIdentifier("com.plovix.Orvane.OrvaneHelper");
    KeyManager::logger().info("from the helper");
    // Put back for the tests that follow. The entry already holds the helper's identifier, since
    // logger() reads it at each call and the entry takes a copy.
    AppIdentity::setBundleIdentifier(AppIdentity::appBundleIdentifier);
    EXPECT_EQ(scope.sink->entries().at(0).subsystem, "com.plovix.Orvane.OrvaneHelper");
}

TEST(FileLogSink, WritesPrivateFilesThatReadBackAsEntries)
{
    QTemporaryDir home;
    // These subfolders do not exist yet, so the sink has to create them, with private permissions.
    const QString folder = home.path() + "/state/Orvane/logs";
    auto sink = std::make_shared<FileLogSink>(folder);
    Logger::setSink(sink);
    KeyManager::logger().notice("first line");
    AudioModel::logger().fault("with \"quotes\"\nand a newline");
    // Only the logger lets go here; the test's own pointer keeps the sink alive for filePath()
    // below.
    Logger::setSink(nullptr);

    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(sink->filePath()), 0600u);
    const auto entries = FileLogSink::readEntries(folder);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "first line");
    EXPECT_EQ(entries[0].level, LogLevel::Notice);
    EXPECT_EQ(entries[0].category, "KeyManagerSubSystem");
    EXPECT_FALSE(entries[0].process.isEmpty());
    // The line break inside the message must not split the entry in two when it is read back.
    EXPECT_EQ(entries[1].message, "with \"quotes\"\nand a newline");
    EXPECT_EQ(entries[1].level, LogLevel::Fault);
    // The second argument is the earliest time wanted, so one second past the last entry nothing
    // is left.
    EXPECT_TRUE(FileLogSink::readEntries(folder, entries[1].time.addSecs(1)).empty());
}

TEST(FileLogSink, RollsOverAtItsLimitAndSkipsDamagedLines)
{
    QTemporaryDir home;
    // Each message alone is 101 characters, so six of them cannot fit into 400 bytes and the file
    // must roll over.
    FileLogSink sink(home.path(), 400);
    LogEntry e{QDateTime::currentDateTimeUtc(), 1, "p", "s", "c", LogLevel::Info, QString(100, 'x')};
    for (int i = 0; i < 6; ++i) {
        e.message = QString::number(i) + QString(100, 'x');
        // One millisecond apart, so that the order by time is definite. Six like lines also stay
        // below the 20 at which thinning begins.
        e.time = e.time.addMSecs(1);
        sink.write(e);
    }
    QFile tail(sink.filePath());
    ASSERT_TRUE(tail.open(QIODevice::Append));
    // Damage at the end of the current file must cost this line only, not the entries before it.
    tail.write("{broken\n");
    tail.close();
    EXPECT_TRUE(QFile::exists(sink.filePath() + ".1"));
    const auto entries = FileLogSink::readEntries(home.path());
    ASSERT_FALSE(entries.empty());
    EXPECT_TRUE(entries.back().message.startsWith("5"));
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(), [](auto &a, auto &b) { return a.time < b.time; }));
}

TEST(FileLogSink, AFloodOfLikeLinesIsThinnedSoItCannotPushTheRestOut)
{
    QTemporaryDir home;
    FileLogSink sink(home.path(), 256 * 1024);
    const QDateTime start = QDateTime::currentDateTimeUtc();
    LogEntry e{
        start, 1, "orvane", "com.plovix.Orvane", "OrvaneAppSubSystem", LogLevel::Notice, "Orvane 1.0 (1) started"};
    sink.write(e);
    e.category = "LunarSubSystem";
    // 100,000 lines from Lunar within ten seconds; one other line among them.
    for (int i = 0; i < 100'000; ++i) {
        // Ten lines share each millisecond, so the last one, 99,999, falls at 9,999 ms.
        e.time = start.addMSecs(i / 10);
        // Only digits change from line to line, and the limiter takes such lines as alike.
        e.message = QStringLiteral("Received data from Lunar: {\"display\":1,\"volume\":0.%1}").arg(i);
        sink.write(e);
        if (i == 50'000) {
            e.message = "Closing connection";
            sink.write(e);
        }
    }
    // A minute on, the next line comes after a note of what was left out.
    e.time = start.addSecs(61);
    e.message = "Starting connection...";
    sink.write(e);

    EXPECT_FALSE(QFile::exists(sink.filePath() + ".1")) << "the log was not rotated";
    QStringList messages;
    for (const auto &entry : FileLogSink::readEntries(home.path()))
        messages << entry.message;
    EXPECT_EQ(messages.first(), "Orvane 1.0 (1) started");
    EXPECT_EQ(messages.filter("Received data from Lunar").size(), 20 + 1) << "the first 20 and the note";
    EXPECT_TRUE(messages.contains("Closing connection"));
    // 100,000 lines less the 20 let through leave 99,980. The sample in the note is the first line
    // left out, number 20, hence 0.20.
    EXPECT_EQ(messages
                  .filter(QRegularExpression("^Left out 99980 more lines like: Received data from Lunar: "
                                             "\\{\"display\":1,\"volume\":0\\.20\\}$"))
                  .size(),
              1);
    EXPECT_EQ(messages.last(), "Starting connection...");
}

TEST(FileLogSink, LinesOfEndlesslyNewShapesShareOneBudgetPastTheLimit)
{
    QTemporaryDir home;
    // 4 MiB leaves about 200 bytes for each of the 20,000 lines, so a low count below should come
    // from thinning and not from rollover.
    FileLogSink sink(home.path(), 4 * 1024 * 1024);
    LogEntry e{QDateTime::currentDateTimeUtc(), 1, "p", "s", "c", LogLevel::Error, {}};
    for (int i = 0; i < 20'000; ++i) {
        e.message.clear();
        // Writes i in base 26, lowest digit first: 27 becomes "bb". The isEmpty() test gives 0 its
        // one letter, "a".
        for (int n = i; n > 0 || e.message.isEmpty(); n /= 26) // letters only: every line differs
            e.message += QChar('a' + n % 26);
        sink.write(e);
    }
    // Each shape up to maxShapes may pass once; all further shapes together get the 20 lines of a
    // single shape.
    EXPECT_LE(FileLogSink::readEntries(home.path()).size(), size_t(LogRateLimiter::maxShapes + 20));
}

TEST(FileLogSink, WhatWasLeftOutIsCountedWhenTheSinkGoes)
{
    QTemporaryDir home;
    {
        FileLogSink sink(home.path());
        LogEntry e{QDateTime::currentDateTimeUtc(), 1, "p", "s", "c", LogLevel::Notice, {}};
        // 20 of the 25 pass and 5 are held back. No later line brings out the note, so the end of
        // the inner block, where the sink is destroyed, has to write it: 21 entries in all.
        for (int i = 0; i < 25; ++i) {
            e.message = QStringLiteral("Ordering Front %1").arg(i);
            sink.write(e);
        }
    }
    const auto entries = FileLogSink::readEntries(home.path());
    ASSERT_EQ(entries.size(), 21u);
    EXPECT_EQ(entries.back().message, "Left out 5 more lines like: Ordering Front 20");
    // The note is filed under the category of the lines it counts.
    EXPECT_EQ(entries.back().category, "c");
}

// Anyone on the session bus can make the app print a line; a flood of like
// ones is thinned as in the log file, and nothing of it reaches the log.
TEST(ConsoleLogSink, PrintedLinesAreThinnedLikeTheLogFileAndStayOutOfIt)
{
    // Takes the log's place so that the last check can show that nothing printed arrived there.
    SinkScope log;
    CapturedConsole console;
    const QStringList others{"Expected an integer for key \"displayID\"", "The data is not valid JSON: garbage at the end",
                             "Cannot initialize ControlTarget from invalid value sparkle"};
    for (int i = 0; i < 20'000; ++i) {
        KeyManager::logger().print(QStringLiteral("Skipping a BetterDisplay notification with maxValue -%1").arg(i));
        // True at 4,999, 9,999, 14,999 and 19,999, which picks texts 0, 1, 2 and then 0 again.
        if (i % 5000 == 4999)
            AudioModel::logger().print(others.at(i / 5000 % others.size()));
    }
    // Read before the sink ends, so the note is not there yet; finish() then brings it out.
    const QStringList before = console.lines();
    const QStringList lines = console.finish();

    EXPECT_EQ(before.filter("Skipping a BetterDisplay").size(), 20);
    // Anchored at the start, because the note quotes the same words further along its line.
    EXPECT_EQ(lines.filter(QRegularExpression("^Skipping a BetterDisplay")).size(), 20);
    for (const QString &other : others)
        EXPECT_TRUE(lines.contains(other)) << "unlike lines all pass: " << other.toStdString();
    EXPECT_EQ(lines
                  .filter(QRegularExpression(
                      "^Left out 19980 more lines like: Skipping a BetterDisplay notification with maxValue -20$"))
                  .size(),
              1);
    EXPECT_EQ(lines.size(), 20 + 4 + 1) << "the fourth unlike line is the first again";
    EXPECT_TRUE(log.sink->entries().empty()) << "printed, not logged";
}
