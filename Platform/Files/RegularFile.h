#pragma once

#include "Platform/Files/FileDescriptor.h"

#include <QByteArray>
#include <QString>

namespace orvane {

// Opens a regular file for reading without ever blocking. Only a regular
// file (a link to one is fine) is opened at all: a FIFO, a device, a socket
// or a folder may block or act on the device when opened, so it is reported
// as it is and left alone. The file is opened non-blocking and checked again
// once open, in case its name was given to something else meanwhile.
struct OpenedFile {
    enum class Status {
        opened, // file holds the open descriptor
        absent, // nothing at the path
        notRegular, // something other than a regular file
        tooLarge, // larger than the size asked for; not opened
        unopenable, // a regular file that could not be opened (error says why)
    };
    Status status = Status::absent;
    FileDescriptor file;
    int error = 0; // errno, when unopenable
};

// maxSize: a file larger than this is not opened; negative means any size.
OpenedFile openRegularFile(const QString &path, qint64 maxSize = -1);

// Reads an open file to its end, but never more than maxSize + 1 bytes, so a
// file that grows meanwhile is still found too large.
struct ReadFile {
    enum class Status {
        read,
        tooLarge,
        failed
    };
    Status status = Status::read;
    QByteArray bytes; // the whole file, when read
    int error = 0; // errno, when failed
};
ReadFile readAtMost(int fd, qint64 maxSize);

} // namespace orvane
