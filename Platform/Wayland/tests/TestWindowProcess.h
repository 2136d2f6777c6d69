/*
 * Ties a child process to a scope: the constructor points it at the headless sway and starts it,
 * the destructor ends it.
 */
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace orvane::test {

// A window of the headless sway's (orvane-test-window) with the app id it
// is given, open while this lives.
class TestWindowProcess {
public:
    explicit TestWindowProcess(const QString &appId)
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), qEnvironmentVariable("ORVANE_SWAY_WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        // With the platform forced to wayland and no DISPLAY, the window cannot end up on an X
        // server.
        env.remove(QStringLiteral("DISPLAY"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        // Returns before the window is up, so a test has to wait for it to appear.
        m_process.start(QStringLiteral(ORVANE_TEST_WINDOW), {appId});
    }
    ~TestWindowProcess()
    {
        // Asks first and kills only after five seconds without an exit.
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    TestWindowProcess(const TestWindowProcess &) = delete;
    TestWindowProcess &operator=(const TestWindowProcess &) = delete;

private:
    QProcess m_process;
};

} // namespace orvane::test
