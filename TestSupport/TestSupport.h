#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace orvane::test {

// Points config and state homes at a private temporary folder; every test
// main calls it first.
void initTestEnvironment();

// A QApplication, the test environment, then every test: the main of the
// widget tests' binaries (TestMainGui.cpp).
int runGuiTests(int argc, char **argv);

// Runs the Qt event loop until pred holds or timeoutMs of real time pass.
// Only for events that come from outside the process (files, sockets, other
// processes); delays of our own run on the manual clock.
bool waitUntil(const std::function<bool()> &pred, int timeoutMs = 5000);

// Spins the event loop once so queued main-thread work runs.
void drainEvents();

// A fresh configuration home for one test: points XDG_CONFIG_HOME and the
// settings store at an empty temporary folder, and back when done.
class TempConfigHome {
public:
    TempConfigHome();
    ~TempConfigHome();
    QString path() const { return m_dir.path(); }
    QString settingsFile(const QString &domain) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldConfigHome;
};

} // namespace orvane::test
