#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace orvane::test {

// An Xvfb of the test's own, on a display number it picks itself, so that
// what the test does to its screens and keys reaches no other test's app.
class PrivateXServer {
public:
    explicit PrivateXServer(const QString &size = QStringLiteral("1280x800x24"))
    {
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                        size, QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
        if (!m_server.waitForStarted(5000))
            return;
        while (!m_server.canReadLine() && m_server.waitForReadyRead(10000)) {}
        const QString number = QString::fromUtf8(m_server.readLine()).trimmed();
        if (!number.isEmpty())
            m_display = QLatin1Char(':') + number;
    }
    ~PrivateXServer() { stop(); }
    PrivateXServer(const PrivateXServer &) = delete;
    PrivateXServer &operator=(const PrivateXServer &) = delete;

    const QString &display() const { return m_display; }
    // As at the end of a session: the server closes every connection.
    void stop()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(10000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }

private:
    QProcess m_server;
    QString m_display;
};

// Points $DISPLAY at another X server while it lives, so that the X clients
// the test makes after it (observers, XTest keyboards, the processes it
// starts) talk to that server; the old value comes back when it goes.
class DisplayScope {
public:
    explicit DisplayScope(const QString &display) : m_old(qgetenv("DISPLAY"))
    {
        qputenv("DISPLAY", display.toLocal8Bit());
    }
    ~DisplayScope()
    {
        if (m_old.isNull())
            qunsetenv("DISPLAY");
        else
            qputenv("DISPLAY", m_old);
    }
    DisplayScope(const DisplayScope &) = delete;
    DisplayScope &operator=(const DisplayScope &) = delete;

private:
    QByteArray m_old;
};

} // namespace orvane::test
