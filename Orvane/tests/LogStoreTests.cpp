/*
 * Checks how log entries are filtered, turned into text and saved as a report file, and how a
 * bug-report mail is built from that file and the user's feedback. Tests of filtering and
 * formatting use a fixed time, so their results do not depend on the clock. The fixture tests work
 * in a temporary folder, where a sink first writes one real entry for the generated file to pick
 * up. The last test runs the whole path, with a recording composer taking the mail in place of a
 * mail program.
 */
#include "Loggable/FileLogSink.h"
#include "Orvane/Support/LogStore.h"
#include "OrvaneCore/Bundle.h"
#include "Platform/MailComposer/tests/RecordingMailComposer.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;

namespace {

// Gives the permission bits together with the set-id and sticky bits. When stat fails the result
// is all ones, which no masked value can equal, so a missing path fails a comparison instead of
// passing for some mode.
unsigned mode(const QString &path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : ~0u;
}

const QDateTime now = QDateTime::fromSecsSinceEpoch(1765962000, QTimeZone::utc()); // 2025-12-17 09:00 UTC

// A larger secondsBefore makes an older entry. The defaults describe an entry of this very process
// under the app's own subsystem, so a test overrides only what should make the entry foreign.
LogEntry entry(qint64 secondsBefore, const QString &message, const QString &process = "orvane", qint64 pid = ::getpid(),
               const QString &subsystem = AppIdentity::bundleIdentifier())
{
    return LogEntry{
        now.addSecs(-secondsBefore), pid, process, subsystem, "AppDelegateSubSystem", LogLevel::Notice, message};
}

TEST(LogStore, AnEntryIsItsShortDateItsCategoryAndItsMessage)
{
    // Both rows format the same instant. 09:00 UTC reads 10:00 in Berlin, one hour ahead in
    // December, and the German short form has no AM or PM.
    const struct {
        QLocale locale;
        QTimeZone zone;
        QString line;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc(), "[12/17/25 9:00 AM] [AppDelegateSubSystem] hi"},
        {QLocale(QLocale::German, QLocale::Germany), QTimeZone("Europe/Berlin"),
         "[17.12.25 10:00] [AppDelegateSubSystem] hi"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LogStore::formatEntry(entry(0, "hi"), c.locale, c.zone), c.line);
    // A message with line breaks stays as it is; entries are joined without a final newline.
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(LogStore::logText({entry(60, "one\ntwo"), entry(0, "three")}, us, QTimeZone::utc()),
              "[12/17/25 8:59 AM] [AppDelegateSubSystem] one\ntwo\n[12/17/25 9:00 AM] [AppDelegateSubSystem] three");
    EXPECT_EQ(LogStore::logText({}, us, QTimeZone::utc()), "");
}

TEST(LogStore, TheFileIsNamedByTheWholeSeconds)
{
    EXPECT_EQ(LogStore::fileName(now), "Orvane1765962000.log");
    // The milliseconds are cut off, not rounded up, so all times within one second share a name.
    EXPECT_EQ(LogStore::fileName(now.addMSecs(999)), "Orvane1765962000.log");
    EXPECT_EQ(LogStore::fileName(QDateTime::fromSecsSinceEpoch(7, QTimeZone::utc())), "Orvane7.log");
}

TEST(LogStore, TheBasicLogKeepsThisRunsOwnEntriesAndTheFullLogEveryOrvaneRun)
{
    // The age limit lies at about half an hour: 1799 seconds is kept and 1801 is not. The basic
    // log also wants this process id and the app's own subsystem, which drops the entries of pid 1
    // and of Qt. The full log admits both but still leaves out the helper, whose process name
    // differs.
    const std::vector<LogEntry> entries = {
        entry(1801, "too old"),
        entry(1799, "this run"),
        entry(100, "an earlier run", "orvane", 1),
        entry(50, "the helper", "OrvaneHelper", 2),
        entry(40, "a framework in this run", "orvane", ::getpid(), "org.qt-project"),
        entry(0, "this run, now"),
    };
    auto messages = [&](bool full) {
        QStringList out;
        for (const LogEntry &e : LogStore::selectEntries(entries, full, now))
            out << e.message;
        return out;
    };
    EXPECT_EQ(messages(false), QStringList({"this run", "this run, now"}));
    EXPECT_EQ(messages(true), QStringList({"this run", "an earlier run", "a framework in this run", "this run, now"}));
}

class LogFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Initialised from dir, so dir has to stay declared above it. SetUp creates only the logs
    // folder; the tests below count on the reports folder being absent at the start.
    LogStore::Folders folders{dir.path() + "/logs", dir.path() + "/bug-reports"};
    void SetUp() override
    {
        QDir().mkpath(folders.logs);
        FileLogSink sink(folders.logs);
        // generateLogFile is given no time to count back from, so this entry carries the current
        // time; the fixed time above would be too old for the report.
        sink.write(LogEntry{QDateTime::currentDateTimeUtc(), ::getpid(), "orvane", AppIdentity::bundleIdentifier(),
                            "LogStoreSubSystem", LogLevel::Notice, "written for the report"});
    }
};

TEST_F(LogFileTest, TheFileGoesIntoAPrivateFolderReadableOnlyByTheUser)
{
    const auto path = LogStore::generateLogFile(true, folders);
    ASSERT_TRUE(path);
    EXPECT_EQ(QFileInfo(*path).path(), folders.reports);
    EXPECT_TRUE(QFileInfo(*path).fileName().startsWith("Orvane"));
    EXPECT_EQ(mode(*path), 0600u);
    EXPECT_EQ(mode(folders.reports), 0700u);
    QFile file(*path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Ending on the message also shows that no newline follows the last entry. The date in front
    // is not compared, because it changes with the time of the run.
    EXPECT_TRUE(file.readAll().endsWith("[LogStoreSubSystem] written for the report"));
}

TEST_F(LogFileTest, AReportFolderThatIsALinkOrOpenToOthersGetsNoFile)
{
    QDir().mkpath(dir.path() + "/elsewhere");
    ASSERT_TRUE(QFile::link(dir.path() + "/elsewhere", folders.reports));
    EXPECT_FALSE(LogStore::generateLogFile(false, folders));
    // The refusal has to come before anything is written: a file made through the link would turn
    // up in this folder.
    EXPECT_TRUE(QDir(dir.path() + "/elsewhere").isEmpty());

    // A real folder this time, with mode 0703: its owner has full access, but others may write to
    // it and enter it.
    LogStore::Folders open{folders.logs, dir.path() + "/open"};
    QDir().mkpath(open.reports);
    QFile::setPermissions(open.reports,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::WriteOther | QFileDevice::ExeOther);
    EXPECT_FALSE(LogStore::generateLogFile(false, open));
}

TEST_F(LogFileTest, TheFileIsMadeOffTheMainThreadAndAnsweredOnIt)
{
    QObject context;
    std::optional<QString> answer;
    bool answered = false;
    Qt::HANDLE answeringThread = nullptr;
    LogStore::generateLogFileInBackground(
        false, &context,
        [&](std::optional<QString> path) {
            // The callback runs on the waiting thread, as the last check confirms, so these locals
            // need no lock.
            answer = path;
            answered = true;
            answeringThread = QThread::currentThreadId();
        },
        folders);
    ASSERT_TRUE(test::waitUntil([&] { return answered; }));
    EXPECT_TRUE(answer);
    EXPECT_EQ(answeringThread, QThread::currentThreadId());
}

// One mail to build and what it should contain. Despite its name, bodyStart is compared with the
// whole body, so text added at the end also fails the test.
struct MailCase {
    Feedback feedback;
    std::optional<QString> logFile;
    QString subject;
    QString bodyStart;
    QStringList items;
};

TEST(LogStore, TheBugReportMail)
{
    const OperatingSystemVersion os{12, 4, 0};
    const QString versions = "\nOS Version: 12.4.0\nApp Version: " + Bundle::main().shortVersion().value_or("Unknown")
        + "\nBuild Number: " + Bundle::main().buildVersion().value_or("Unknown");
    // The log file comes first among the attachments and the picked files keep their order. The
    // third case asks for a log but passes no path, and gets no attachment: bugReport attaches the
    // path it is handed, not one it makes itself.
    const MailCase cases[] = {
        {Feedback{"Too loud", true, Feedback::Category::volume, "It beeps", {"/tmp/a.png"}},
         "/r/Orvane1.log",
         "BUGREPORT:Too loud",
         "Category: Volume" + versions + "\n\nDescription:\nIt beeps",
         {"/r/Orvane1.log", "/tmp/a.png"}},
        {Feedback{"", false, Feedback::Category::kbBrightness, "x", {"/tmp/a.png", "/tmp/b.txt"}},
         std::nullopt,
         "BUGREPORT:",
         "Category: Keyboard Brightness" + versions + "\n\nDescription:\nx",
         {"/tmp/a.png", "/tmp/b.txt"}},
        {Feedback{"t", true, Feedback::Category::somethingElse, "line\n", {}},
         std::nullopt,
         "BUGREPORT:t",
         "Category: Something Else" + versions + "\n\nDescription:\nline\n",
         {}},
    };
    for (const MailCase &c : cases) {
        const MailMessage mail = LogStore::bugReport(c.feedback, c.logFile, os);
        EXPECT_EQ(mail.recipients, QStringList{supportEmailAddress()});
        EXPECT_EQ(mail.subject, c.subject);
        EXPECT_EQ(mail.body, c.bodyStart);
        EXPECT_EQ(mail.attachments, c.items);
    }
    // These names stand in the order of allCategories. The loop takes its length from that list,
    // so a new category needs its name here at the same position.
    const QStringList names{"Volume",   "Brightness", "Now Playing",   "Keyboard Brightness",
                            "Touchbar", "Lockscreen", "Something Else"};
    for (std::size_t i = 0; i < Feedback::allCategories.size(); ++i)
        EXPECT_EQ(Feedback::displayName(Feedback::allCategories[i]), names[qsizetype(i)]);
    EXPECT_EQ(OperatingSystemVersion::parse("12").description(), "12.0.0");
    EXPECT_EQ(OperatingSystemVersion::parse("22.04").description(), "22.4.0");
    EXPECT_EQ(OperatingSystemVersion::parse("rolling").description(), "0.0.0");
    // Up to three numbers are read, and reading stops at the first thing that does not fit,
    // leaving the rest zero. In "7.x.2" the x ends it, so the 2 is never reached. A number takes
    // at most nine digits: "1234567890.5" gives 123456789, and the leftover 0 is not a dot, so the
    // 5 is dropped too.
    for (const auto &[text, parsed] :
         std::initializer_list<std::pair<const char *, const char *>>{{"12.4.1~rc", "12.4.1"},
                                                                      {"1.2.3.4", "1.2.3"},
                                                                      {"7.", "7.0.0"},
                                                                      {"7.x.2", "7.0.0"},
                                                                      {"1234567890.5", "123456789.0.0"},
                                                                      {"", "0.0.0"},
                                                                      {".5", "0.0.0"}})
        EXPECT_EQ(OperatingSystemVersion::parse(text).description(), parsed) << text;
}

TEST_F(LogFileTest, SendingAttachesAFreshLogOnlyWhenAsked)
{
    test::RecordingMailComposer composer;
    QObject context;
    int done = 0;
    Feedback feedback{"t", false, Feedback::Category::volume, "i", {"/tmp/picked.png"}};
    // The second argument is true here and false in the later call, yet only the later mail
    // carries a log, so shouldAttachLog alone decides whether one is made.
    LogStore::sendBugReport(
        feedback, true, &context, [&] { ++done; }, composer, folders);
    ASSERT_TRUE(test::waitUntil([&] { return done == 1; }));
    ASSERT_EQ(composer.messages.size(), 1u);
    EXPECT_EQ(composer.messages[0].attachments, QStringList{"/tmp/picked.png"});
    EXPECT_FALSE(QFileInfo::exists(folders.reports)) << "no log file was written";

    feedback.shouldAttachLog = true;
    LogStore::sendBugReport(
        feedback, false, &context, [&] { ++done; }, composer, folders);
    ASSERT_TRUE(test::waitUntil([&] { return done == 2; }));
    ASSERT_EQ(composer.messages.size(), 2u);
    ASSERT_EQ(composer.messages[1].attachments.size(), 2);
    EXPECT_EQ(QFileInfo(composer.messages[1].attachments[0]).path(), folders.reports);
    EXPECT_EQ(composer.messages[1].attachments[1], "/tmp/picked.png");
}

} // namespace
