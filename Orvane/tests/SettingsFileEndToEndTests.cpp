// The real app started on a settings path that holds something it must not
// read: it starts at once, answers a second launch, ends on SIGTERM, and the
// user's thing at that path is as it was.
#include "Loggable/FileLogSink.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// What stands at a path, without following a link.
struct Identity {
    ino_t inode = 0;
    mode_t mode = 0;
    QByteArray content; // a regular file's digest, or a link's target
    bool operator==(const Identity &) const = default;
    friend void PrintTo(const Identity &id, std::ostream *out)
    {
        *out << "inode " << id.inode << ", mode " << std::oct << id.mode << std::dec << ", content "
             << id.content.toHex().left(16).toStdString();
    }

    static Identity of(const QString &path)
    {
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            return {};
        Identity id{info.st_ino, info.st_mode, {}};
        if (S_ISLNK(info.st_mode))
            id.content = QFile::encodeName(QFile::symLinkTarget(path));
        QFile file(path);
        if (S_ISREG(info.st_mode) && file.open(QIODevice::ReadOnly)) {
            QCryptographicHash hash(QCryptographicHash::Sha256);
            hash.addData(&file);
            id.content = hash.result();
        }
        return id;
    }
};

class SettingsFileLaunch : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(settingsFolder());
        QDir().mkpath(runtime());
        QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString settingsFolder() const { return m_home.path() + "/config/Orvane"; }
    QString settingsFile() const { return settingsFolder() + "/com.plovix.Orvane.json"; }
    QString runtime() const { return m_home.path() + "/runtime"; }
    QString logs() const { return m_home.path() + "/state/Orvane/logs"; }

    // Started as a user is: root's power to read any file whatever its mode
    // is left behind (setpriv), so a mode-000 file fails to open as it would.
    std::unique_ptr<QProcess> start() const
    {
        auto app = std::make_unique<QProcess>();
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", m_home.path() + "/config");
        env.insert("XDG_STATE_HOME", m_home.path() + "/state");
        env.insert("XDG_RUNTIME_DIR", runtime());
        if (env.value("DISPLAY").isEmpty())
            env.insert("QT_QPA_PLATFORM", "offscreen");
        app->setProcessEnvironment(env);
        if (::geteuid() == 0)
            app->start(QStandardPaths::findExecutable("setpriv"),
                       {"--bounding-set=-dac_override,-dac_read_search", "--", ORVANE_EXECUTABLE});
        else
            app->start(ORVANE_EXECUTABLE, {});
        EXPECT_TRUE(app->waitForStarted(10000));
        return app;
    }

    bool logged(qint64 pid, const std::function<bool(const orvane::LogEntry &)> &match) const
    {
        for (const auto &e : orvane::FileLogSink::readEntries(logs()))
            if (e.pid == pid && match(e))
                return true;
        return false;
    }
    // Waits, with the app running, until its start-up is logged as done.
    bool waitForStart(QProcess &app, int ms) const
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired() && app.state() == QProcess::Running) {
            if (logged(app.processId(), [](const orvane::LogEntry &e) {
                    return e.category == "OrvaneAppSubSystem" && e.message.startsWith("Orvane ");
                }))
                return true;
            app.waitForFinished(20);
        }
        return false;
    }
    std::vector<QString> keptAside() const
    {
        std::vector<QString> out;
        for (const QString &name : QDir(settingsFolder()).entryList({"com.plovix.Orvane.json.unreadable-*"}))
            out.push_back(settingsFolder() + "/" + name);
        return out;
    }

private:
    QTemporaryDir m_home;
};

} // namespace

TEST_F(SettingsFileLaunch, AnUnusableSettingsFileNeitherHoldsUpTheStartNorIsLost)
{
    if (::geteuid() == 0 && QStandardPaths::findExecutable("setpriv").isEmpty())
        GTEST_SKIP() << "running as root, the unreadable file needs setpriv (util-linux)";
    struct Case {
        const char *what;
        std::function<void(const QByteArray &path)> make;
        bool keptAside; // too large: moved aside whole at the first write; otherwise left where it is
    };
    const std::vector<Case> cases = {
        {"a FIFO", [](const QByteArray &path) { ::mkfifo(path.constData(), 0600); }, false},
        {"a link to /dev/zero", [](const QByteArray &path) { ::symlink("/dev/zero", path.constData()); }, false},
        {"a file that can't be opened",
         [](const QByteArray &path) {
             QFile f(QFile::decodeName(path));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(R"({"regularStepSize":0.1})");
             f.close();
             ::chmod(path.constData(), 0);
         },
         false},
        {"a 50 MB file",
         [](const QByteArray &path) {
             QFile f(QFile::decodeName(path));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(R"({"regularStepSize":0.1,"padding":")" + QByteArray(50'000'000, 'x') + "\"}");
         },
         true},
    };
    for (const auto &c : cases) {
        QDir(settingsFolder()).removeRecursively();
        QDir().mkpath(settingsFolder());
        c.make(QFile::encodeName(settingsFile()));
        const Identity before = Identity::of(settingsFile());
        ASSERT_NE(before, Identity{}) << c.what;

        const auto app = start();
        const qint64 pid = app->processId();
        QElapsedTimer sinceStart;
        sinceStart.start();
        ASSERT_TRUE(waitForStart(*app, 15000)) << c.what << ": " << app->readAllStandardError().toStdString();
        // A start takes a fraction of a second; the 50 MB read alone took two,
        // and a FIFO or /dev/zero never let it finish.
        EXPECT_LT(sinceStart.elapsed(), 2000) << c.what;
        const auto second = start();
        EXPECT_TRUE(second->waitForFinished(10000)) << c.what;
        EXPECT_EQ(second->exitCode(), 0) << c.what << ": the running app answers";

        ::kill(pid_t(app->processId()), SIGTERM);
        EXPECT_TRUE(app->waitForFinished(10000)) << c.what;
        EXPECT_EQ(app->exitCode(), 0) << c.what;

        const QString path = settingsFile();
        EXPECT_TRUE(logged(pid, [&](const orvane::LogEntry &e) { return e.message.contains(path); }))
            << c.what << ": the log says what became of the file";
        if (c.keptAside) {
            ASSERT_EQ(keptAside().size(), 1u) << c.what;
            EXPECT_EQ(Identity::of(keptAside()[0]), before) << c.what;
        } else {
            EXPECT_EQ(Identity::of(path), before) << c.what;
            EXPECT_TRUE(keptAside().empty()) << c.what;
        }
    }
}
