/*
 * Turns the outcome of opening and reading a settings file into one status, tells two versions of
 * that file apart, and takes the lock that writers share. Failure comes back as data: a status, an
 * identity whose exists is false, or a lock state. Reading takes no lock, so whoever rewrites the
 * file must construct the lock first, check its state, and keep it alive until the file is
 * replaced.
 */
#include "Platform/Settings/SettingsFile.h"

#include "Platform/Files/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {
using Status = SettingsFileContent::Status;

SettingsFileContent failed(Status status, int error)
{
    return {status, {}, QString::fromLocal8Bit(std::strerror(error))};
}
} // namespace

SettingsFileContent readSettingsFile(const QString &path, qint64 maxSize)
{
    const OpenedFile file = openRegularFile(path, maxSize);
    switch (file.status) {
    case OpenedFile::Status::absent: return {};
    case OpenedFile::Status::notRegular: return {Status::notRegular, {}, {}};
    case OpenedFile::Status::tooLarge: return {Status::tooLarge, {}, {}};
    case OpenedFile::Status::unopenable: return failed(Status::unopenable, file.error);
    case OpenedFile::Status::opened: break;
    }
    const ReadFile read = readAtMost(file.file.get(), maxSize);
    switch (read.status) {
    case ReadFile::Status::read: return {Status::read, read.bytes, {}};
    case ReadFile::Status::tooLarge: return {Status::tooLarge, {}, {}};
    case ReadFile::Status::failed: break;
    }
    // A read that fails after a good open counts as unopenable too, and the bytes read so far are
    // dropped, so a partial text is never returned.
    return failed(Status::unopenable, read.error);
}

} // namespace orvane

namespace orvane {

SettingsFileIdentity SettingsFileIdentity::of(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    // The cast comes before the multiplication so that it is done in 64 bits: 2 s and 5 ns give
    // 2000000005.
    return {true, quint64(info.st_ino), qint64(info.st_size),
            qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
}

SettingsFileLock::SettingsFileLock(const QString &settingsFile, int waitMs)
{
    // O_CLOEXEC keeps a child program from inheriting the descriptor, which would hold the lock
    // after we close ours.
    m_fd = ::open(QFile::encodeName(pathFor(settingsFile)).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        return;
    // A short poll rather than a blocking flock: a writer holds the lock for
    // a few milliseconds, and a hung one must not hang us with it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        // The deadline is looked at only after a failed try, so even waitMs 0 tries once.
        if ((error != EWOULDBLOCK && error != EINTR) || std::chrono::steady_clock::now() >= deadline) {
            m_state = error == EWOULDBLOCK ? State::busy : State::unavailable;
            ::close(std::exchange(m_fd, -1));
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    m_state = State::held;
}

SettingsFileLock::~SettingsFileLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing lets go of the lock
}

} // namespace orvane
