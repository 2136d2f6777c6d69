/*
 * Gives the process its own mount namespace and mounts small tmpfs file systems in it.
 * enterPrivateMounts() leaves its result in g_privateMounts, where an empty string means ready.
 * The TinyFilesystem constructor checks that before it mounts over its temporary folder, and
 * otherwise keeps the text as the reason for skipping.
 */
#include "TestSupport/TinyFilesystem.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace orvane::test {

namespace {
QString g_privateMounts = QStringLiteral("not tried: the test's main did not call enterPrivateMounts()");
} // namespace

void enterPrivateMounts()
{
    if (::unshare(CLONE_NEWNS) != 0) {
        g_privateMounts = QStringLiteral("no mount namespace of its own (unshare: %1; it needs root)")
                              .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // Mounts made here must not reach the machine's namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        g_privateMounts
            = QStringLiteral("mounts can't be made private (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    g_privateMounts.clear();
}

TinyFilesystem::TinyFilesystem(qint64 bytes)
{
    if (!g_privateMounts.isEmpty()) {
        m_why = g_privateMounts;
        return;
    }
    // The default of 64 * 1024 bytes gives "size=65536,mode=0755".
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData()) != 0) {
        m_why = QStringLiteral("cannot mount a tmpfs: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
}

TinyFilesystem::~TinyFilesystem()
{
    // This body runs before m_dir is destroyed, so the folder is uncovered by the time
    // QTemporaryDir removes it. MNT_DETACH takes the mount away even while a file on it is still
    // open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

bool TinyFilesystem::fillFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/filler")).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, '\0');
    int error = 0;
    // Only a failed write ends the loop: a short one counts as progress, and the next reports the
    // error.
    for (;;) {
        if (::write(fd, block.constData(), size_t(block.size())) < 0) {
            error = errno;
            break;
        }
    }
    // A last few bytes may still fit where a block doesn't.
    while (::write(fd, block.constData(), 1) == 1) {}
    ::close(fd);
    // The errno was saved when the block write failed, so the later writes and close() can't
    // change the answer.
    return error == ENOSPC;
}

} // namespace orvane::test
