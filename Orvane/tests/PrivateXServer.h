#pragma once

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

} // namespace orvane::test
