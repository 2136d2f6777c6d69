#include "Platform/Settings/SettingsFile.h"

#include "Platform/Files/RegularFile.h"

#include <cstring>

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
    return failed(Status::unopenable, read.error);
}

} // namespace orvane
