#pragma once

#include <QString>
#include <QTemporaryDir>

namespace orvane::test {

// Gives the test process a mount namespace of its own, so that file systems
// it mounts are seen by it and its children only. To be called first thing
// in main, while the process has one thread (a mount namespace can't be
// left by one thread alone). Needs root; elsewhere it does nothing and
// TinyFilesystem says why it can't be had.
void enterPrivateMounts();

// A real, small file system (tmpfs) of its own, mounted for the test's
// lifetime: for what happens when a disk is full.
class TinyFilesystem {
public:
    explicit TinyFilesystem(qint64 bytes = 64 * 1024);
    ~TinyFilesystem();
    TinyFilesystem(const TinyFilesystem &) = delete;
    TinyFilesystem &operator=(const TinyFilesystem &) = delete;

    // Empty when mounted; else why not, for GTEST_SKIP.
    const QString &unavailable() const { return m_why; }
    QString path() const { return m_dir.path(); }
    // Takes every free byte of the file system that holds folder (a file
    // "filler" in it). True when the file system then says it is full.
    static bool fillFolder(const QString &folder);

private:
    QTemporaryDir m_dir;
    QString m_why;
    bool m_mounted = false;
};

} // namespace orvane::test
