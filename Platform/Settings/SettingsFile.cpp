#include "Platform/Settings/SettingsFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {
using Status = SettingsFileContent::Status;

SettingsFileContent failed(Status status, int error)
{
    return {status, {}, QString::fromLocal8Bit(std::strerror(error))};
}

// Closes the descriptor on every way out.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Reads until the end or until more than maxSize bytes came.
SettingsFileContent readAtMost(int fd, qint64 maxSize)
{
    QByteArray text;
    char buffer[64 * 1024];
    while (text.size() <= maxSize) {
        const qint64 wanted = std::min<qint64>(sizeof buffer, maxSize + 1 - text.size());
        const ssize_t n = ::read(fd, buffer, size_t(wanted));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(Status::unopenable, errno);
        if (n == 0)
            return {Status::read, text, {}};
        text.append(buffer, n);
    }
    return {Status::tooLarge, {}, {}};
}
} // namespace

SettingsFileContent readSettingsFile(const QString &path, qint64 maxSize)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    // stat, not lstat: a link to a regular file is a user's own arrangement.
    if (::stat(name.constData(), &info) != 0)
        return errno == ENOENT ? SettingsFileContent{} : failed(Status::unopenable, errno);
    if (!S_ISREG(info.st_mode))
        return {Status::notRegular, {}, {}};
    if (info.st_size > maxSize)
        return {Status::tooLarge, {}, {}};
    // Non-blocking, in case the path was swapped for a FIFO since stat.
    const Descriptor file{::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0)
        return failed(Status::unopenable, errno);
    if (::fstat(file.fd, &info) != 0)
        return failed(Status::unopenable, errno);
    if (!S_ISREG(info.st_mode))
        return {Status::notRegular, {}, {}};
    return readAtMost(file.fd, maxSize);
}

} // namespace orvane
