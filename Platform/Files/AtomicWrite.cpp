/*
 * Replaces a file by writing a temporary one beside it and renaming that over the target, so
 * whoever opens the path finds either the whole old content or the whole new one. The order
 * matters: permissions, bytes, flush and close all come before the rename, which is the step that
 * makes the new content visible. Any failure up to and including the rename removes the temporary
 * file and returns the reason as text.
 */
#include "Platform/Files/AtomicWrite.h"

#include "Platform/Files/FileDescriptor.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

AtomicWriteResult failure(const QString &what, int error)
{
    return {false, QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(error)))};
}

// The file a link at path leads to, or path itself.
QString finalTarget(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    // The canonical path is empty when the link leads to nothing. The link's own target is used
    // then, so the file is created where the link points.
    const QString target = info.canonicalFilePath();
    return target.isEmpty() ? info.symLinkTarget() : target;
}

bool writeAll(int fd, QByteArrayView bytes, int *error)
{
    const char *at = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        // One call may take fewer bytes than offered: if 4 of 10 are taken, the next round offers
        // the remaining 6. An interrupted call is simply repeated.
        const ssize_t n = ::write(fd, at, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        // A return of zero sets no errno, so EIO stands in for it and the loop cannot spin for
        // ever.
        if (n <= 0) {
            *error = n < 0 ? errno : EIO;
            return false;
        }
        at += n;
        left -= n;
    }
    return true;
}

// A new file beside target that no one else has opened.
FileDescriptor createTemporary(const QString &target, mode_t mode, QByteArray *name, int *error)
{
    const QFileInfo info(target);
    // Only a name already in use is worth another try, up to 16 times; any other error would meet
    // the next name too. The file lies in the target's own folder because rename works only within
    // one file system.
    for (int attempt = 0; attempt < 16; ++attempt) {
        *name = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".")
                                  + QString::number(QRandomGenerator::global()->generate(), 36) + QStringLiteral(".tmp"));
        // O_EXCL makes the call fail if anything has this name, even a link, so an existing file
        // is never opened or cut short.
        const int fd = ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0)
            return FileDescriptor(fd);
        if (errno != EEXIST) {
            *error = errno;
            return {};
        }
    }
    *error = EEXIST;
    return {};
}

void syncFolder(const QString &file)
{
    FileDescriptor folder(
        ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Some file systems can't sync a folder; the rename has happened all the same.
    if (folder.isOpen())
        ::fsync(folder.get());
}

} // namespace

AtomicWriteResult writeFileAtomically(const QString &path, QByteArrayView bytes, mode_t mode)
{
    const QString target = finalTarget(path);
    const QByteArray targetName = QFile::encodeName(target);
    struct stat existing {};
    const bool exists = ::stat(targetName.constData(), &existing) == 0;

    QByteArray temporary;
    int error = 0;
    FileDescriptor file = createTemporary(target, mode, &temporary, &error);
    if (!file.isOpen())
        return failure(QStringLiteral("cannot create a new file beside %1").arg(target), error);
    // The error is passed as an argument, so it is read before unlink can overwrite errno.
    auto discard = [&temporary](const QString &what, int error) {
        ::unlink(temporary.constData());
        return failure(what, error);
    };
    // The mask drops the file type from st_mode and keeps the permission bits. Unlike the mode
    // given to open, fchmod is not reduced by the umask.
    if (exists && ::fchmod(file.get(), existing.st_mode & 07777) != 0)
        return discard(QStringLiteral("cannot give the new file %1 its permissions").arg(target), errno);
    if (!writeAll(file.get(), bytes, &error))
        return discard(QStringLiteral("cannot write %1").arg(target), error);
    // Flushed before the rename; otherwise a crash could leave the new name on a file whose bytes
    // never reached the disk.
    if (::fsync(file.get()) != 0)
        return discard(QStringLiteral("cannot write %1 to the disk").arg(target), errno);
    // release() gives up ownership first, so the descriptor is not closed a second time on return.
    // Closing by hand lets a late write error be seen.
    if (::close(file.release()) != 0)
        return discard(QStringLiteral("cannot write %1 to the disk").arg(target), errno);
    if (::rename(temporary.constData(), targetName.constData()) != 0)
        return discard(QStringLiteral("cannot replace %1").arg(target), errno);
    syncFolder(target);
    return {};
}

} // namespace orvane
