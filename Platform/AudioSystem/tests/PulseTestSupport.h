#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace orvane::test {

// The pulseaudio the test script starts (PULSE_SERVER); empty when there is
// none. Tests that need it skip when this is empty or does not answer.
QString sharedPulseServer();
// Why the shared server can't be used; empty when it can.
QString pulseUnavailableReason();

// Runs pactl against a server; gives its standard output, or none when it
// failed.
std::optional<QString> pactl(const QString &server, const QStringList &arguments);

// The loudest channel's percentage pactl reports for a sink, e.g. 25.
std::optional<int> pactlVolumePercent(const QString &server, const QString &sink);
// Every channel's percentage, in channel order.
std::vector<int> pactlChannelPercents(const QString &server, const QString &sink);
// The name of the server's default sink.
QString pactlDefaultSink(const QString &server);

// A pulseaudio of a test's own, with one null sink, that the test can stop
// and start again at the same address.
class PrivatePulseServer {
public:
    PrivatePulseServer();
    ~PrivatePulseServer();

    static bool canRun();
    bool start();
    void stop();
    QString address() const;
    // The server's process, while it runs; 0 otherwise.
    qint64 pid() const { return m_process ? m_process->processId() : 0; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
};

} // namespace orvane::test

namespace orvane::test {

// The default sink of the test script's pulseaudio, set to a known state for
// one test and put back to half volume, unmuted, afterwards.
struct SharedPulseSink {
    QString server;
    QString sink;
    // Why it can't be used, or empty once set to volume ("50%") and mute.
    QString prepare(const QString &volume, bool muted);
    void restore() const;
};

} // namespace orvane::test
