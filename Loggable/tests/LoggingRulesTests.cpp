/*
 * Checks that Qt's logging rules filter what a terminal shows and leave the log file alone. The
 * rules come from the environment, so each case starts the separate log writer program with an
 * environment of its own, on a pseudo-terminal, and compares the text shown there with the entries
 * in the file under a temporary state home. A second test runs the writer on pipes, where it must
 * stay silent. The last one checks the mapping onto Qt categories directly.
 */
#include "Loggable/FileLogSink.h"
#include "Loggable/LogCategory.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

using namespace orvane;

namespace {

const QString keyLine = QStringLiteral("Listening to keyboard keys");
const QString audioNotice = QStringLiteral("Switching to Speakers");
const QString audioError = QStringLiteral("Setting the volume of output device 7 failed: No such entity");

// The writer's environment: this one with its own state home and the rules.
std::vector<QByteArray> writerEnvironment(const QString &stateHome, const QByteArray &rules)
{
    // Inherited values of both variables are dropped first, so that neither appears twice. Empty
    // rules leave QT_LOGGING_RULES unset.
    std::vector<QByteArray> env;
    for (char **e = environ; *e; ++e)
        if (!QByteArray(*e).startsWith("XDG_STATE_HOME=") && !QByteArray(*e).startsWith("QT_LOGGING_RULES="))
            env.push_back(*e);
    env.push_back("XDG_STATE_HOME=" + QFile::encodeName(stateHome));
    if (!rules.isEmpty())
        env.push_back("QT_LOGGING_RULES=" + rules);
    return env;
}

// Runs the log writer on a terminal of its own and returns what it showed there.
QString runOnTerminal(const QString &stateHome, const QByteArray &rules)
{
    // envp only points into these byte arrays, so env must stay alive and unchanged until the
    // fork. Everything is prepared before it, which leaves the child nothing to do but execve.
    const std::vector<QByteArray> env = writerEnvironment(stateHome, rules);
    std::vector<char *> envp;
    for (const QByteArray &e : env)
        envp.push_back(const_cast<char *>(e.constData()));
    envp.push_back(nullptr);
    char *argv[] = {const_cast<char *>(LOG_WRITER), nullptr};
    int terminal = -1;
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0)
        return QStringLiteral("forkpty failed");
    // In the child, execve returns only on failure. _exit then ends it without running the exit
    // handlers copied from the test process.
    if (pid == 0) {
        ::execve(LOG_WRITER, argv, envp.data());
        ::_exit(127);
    }
    QByteArray shown;
    char buffer[4096];
    // Reads to the end before waiting for the child: a terminal buffers only so much, and a writer
    // blocked on a full one would never finish.
    for (;;) {
        const ssize_t n = ::read(terminal, buffer, sizeof buffer);
        if (n > 0)
            shown.append(buffer, n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break; // EIO once the writer has ended and everything was read
    }
    ::close(terminal);
    // Collects the ended child so that it does not remain as a zombie.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return QString::fromUtf8(shown);
}

// Reads the default log folder below the given state home, one string per entry, such as
// "AudioSubSystem [error] ...".
QStringList fileMessages(const QString &stateHome)
{
    QStringList out;
    for (const LogEntry &e : FileLogSink::readEntries(stateHome + "/Orvane/logs"))
        out << QStringLiteral("%1 [%2] %3").arg(e.category, logLevelName(e.level), e.message);
    return out;
}

// In the order the writer logs them. Has to stay below the three texts it uses, since objects in
// one file are initialized in the order they are defined.
const QStringList everyEntry = {
    QStringLiteral("KeyManagerSubSystem [notice] ") + keyLine,
    QStringLiteral("AudioSubSystem [notice] ") + audioNotice,
    QStringLiteral("AudioSubSystem [error] ") + audioError,
};

} // namespace

TEST(LoggingRules, GovernWhatATerminalShowsWhileTheFileKeepsEveryEntry)
{
    struct Case {
        const char *rules;
        bool keyShown, audioNoticeShown, audioErrorShown;
    };
    // A rule ending in a type, such as .info, silences that type only; without one it silences the
    // whole category. "*.warning=false" therefore hides just the error line, as the two notices
    // are info messages.
    const Case cases[] = {
        {"", true, true, true},
        // Notices are Qt's info messages, errors its warnings.
        {"com.plovix.Orvane.AudioSubSystem.info=false", true, false, true},
        {"com.plovix.Orvane.AudioSubSystem=false", true, false, false},
        {"com.plovix.Orvane.*=false", false, false, false},
        {"*.warning=false", true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rules);
        QTemporaryDir home;
        const QString shown = runOnTerminal(home.path(), c.rules);
        // The category stands in front of the text, so this also checks the name that rules have
        // to match.
        EXPECT_EQ(shown.contains("com.plovix.Orvane.KeyManagerSubSystem: " + keyLine), c.keyShown) << qPrintable(shown);
        EXPECT_EQ(shown.contains("com.plovix.Orvane.AudioSubSystem: " + audioNotice), c.audioNoticeShown)
            << qPrintable(shown);
        EXPECT_EQ(shown.contains("com.plovix.Orvane.AudioSubSystem: " + audioError), c.audioErrorShown)
            << qPrintable(shown);
        // The same three entries for every rule: filtering must not reach the file.
        EXPECT_EQ(fileMessages(home.path()), everyEntry);
    }
}

TEST(LoggingRulesOffATerminal, NothingIsWrittenToAStandardErrorThatIsNotATerminal)
{
    QTemporaryDir home;
    QProcess writer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_STATE_HOME", home.path());
    // With no rules set, silence can only come from standard error being a pipe, which is what
    // QProcess gives the writer.
    env.remove("QT_LOGGING_RULES");
    writer.setProcessEnvironment(env);
    writer.start(LOG_WRITER, {});
    ASSERT_TRUE(writer.waitForFinished(10000));
    const QString output = QString::fromUtf8(writer.readAllStandardError() + writer.readAllStandardOutput());
    EXPECT_FALSE(output.contains(keyLine)) << qPrintable(output);
    EXPECT_FALSE(output.contains(audioError)) << qPrintable(output);
    EXPECT_EQ(fileMessages(home.path()), everyEntry);
}

TEST(LogCategory, EachSubsystemAndCategoryIsOneQtCategoryWithTheLevelsMappedOntoQts)
{
    const QLoggingCategory &audio = LogCategory::of("com.plovix.Orvane", "AudioSubSystem");
    EXPECT_STREQ(audio.categoryName(), "com.plovix.Orvane.AudioSubSystem");
    // Compares addresses: asking again must return the same category object, not an equal one.
    EXPECT_EQ(&audio, &LogCategory::of("com.plovix.Orvane", "AudioSubSystem"));
    EXPECT_STREQ(LogCategory::of("LunarSupport", "OSD").categoryName(), "LunarSupport.OSD");
    // Five levels share four Qt types. Info and Notice both become info messages, so one .info
    // rule governs both.
    EXPECT_EQ(LogCategory::messageType(LogLevel::Debug), QtDebugMsg);
    EXPECT_EQ(LogCategory::messageType(LogLevel::Info), QtInfoMsg);
    EXPECT_EQ(LogCategory::messageType(LogLevel::Notice), QtInfoMsg);
    EXPECT_EQ(LogCategory::messageType(LogLevel::Error), QtWarningMsg);
    EXPECT_EQ(LogCategory::messageType(LogLevel::Fault), QtCriticalMsg);
}
