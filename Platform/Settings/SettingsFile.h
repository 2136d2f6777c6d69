#pragma once

#include <QByteArray>
#include <QString>

namespace orvane {

// Reads the bytes of one settings file without ever blocking and without
// reading more than a settings domain can sensibly hold. Only a regular file
// (a link to one is fine) is opened at all: a FIFO, a device, a socket or a
// folder at the path is reported as it is and left alone. The file is opened
// non-blocking and checked again once open, and at most maxSize + 1 bytes are
// read, so a file that grows meanwhile is still refused.
struct SettingsFileContent {
    enum class Status {
        absent, // nothing at the path
        read, // text holds the whole file
        notRegular, // something other than a regular file
        unopenable, // a regular file that could not be opened or read (reason says why)
        tooLarge, // larger than maxSize; not read
    };
    Status status = Status::absent;
    QByteArray text;
    QString reason;
};

SettingsFileContent readSettingsFile(const QString &path, qint64 maxSize);

} // namespace orvane
