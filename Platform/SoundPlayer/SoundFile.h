#pragma once

#include <QByteArray>
#include <QUrl>

namespace orvane {

// Reads a sound file: a compiled-in resource ("qrc:") or a local file. A
// local file is opened only when it is a regular file, without blocking
// (see openRegularFile), and everything comes from the one descriptor that
// was checked. Blocks on a slow file system: call it on a thread of its own.
struct SoundFile {
    enum class Status {
        read,
        unreadable, // missing, not a regular file, not local, or failed to read
        tooLarge,
    };
    Status status = Status::unreadable;
    QByteArray bytes;

    // The whole file, unless it is larger than maxSize.
    static SoundFile read(const QUrl &url, qint64 maxSize);
    // Its first bytes (fewer when the file is shorter), whatever its size.
    static SoundFile head(const QUrl &url, qint64 bytes);
};

} // namespace orvane
