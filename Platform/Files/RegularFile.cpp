/*
 * Opens a path only if it is a regular file and reads a descriptor up to a limit. The kind of file
 * is checked twice, by path before opening and on the descriptor afterwards. The size is checked
 * only by path, so readAtMost keeps a limit of its own.
 */
#include "Platform/Files/RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

namespace orvane {

namespace {
OpenedFile unopenable(int error)
{
    return {OpenedFile::Status::unopenable, FileDescriptor(), error};
}
} // namespace

OpenedFile openRegularFile(const QString &path, qint64 maxSize)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    // stat, not lstat: a link to a regular file is a user's own arrangement.
    if (::stat(name.constData(), &info) != 0)
        return errno == ENOENT ? OpenedFile{} : unopenable(errno);
    if (!S_ISREG(info.st_mode))
        return {OpenedFile::Status::notRegular, FileDescriptor(), 0};
    if (maxSize >= 0 && info.st_size > maxSize)
        return {OpenedFile::Status::tooLarge, FileDescriptor(), 0};
    // Non-blocking, in case the path was swapped for a FIFO since stat.
    FileDescriptor file(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen())
        return unopenable(errno);
    // Asks about the descriptor, so the answer holds for the file actually opened, whatever the
    // path names by now.
    if (::fstat(file.get(), &info) != 0)
        return unopenable(errno);
    if (!S_ISREG(info.st_mode))
        return {OpenedFile::Status::notRegular, FileDescriptor(), 0};
    return {OpenedFile::Status::opened, std::move(file), 0};
}

ReadFile readAtMost(int fd, qint64 maxSize)
{
    QByteArray bytes;
    char buffer[64 * 1024];
    // With maxSize 10, a file of 10 bytes is followed by a read of 1 that returns 0, and the
    // result is read. An 11th byte ends the loop as tooLarge. A negative maxSize gives tooLarge at
    // once; it does not mean any size here.
    while (bytes.size() <= maxSize) {
        const qint64 wanted = std::min<qint64>(sizeof buffer, maxSize + 1 - bytes.size());
        const ssize_t n = ::read(fd, buffer, size_t(wanted));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {ReadFile::Status::failed, {}, errno};
        if (n == 0)
            return {ReadFile::Status::read, bytes, 0};
        bytes.append(buffer, n);
    }
    return {ReadFile::Status::tooLarge, {}, 0};
}

} // namespace orvane
