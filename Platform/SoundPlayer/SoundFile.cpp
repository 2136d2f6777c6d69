/*
 * Turns a URL into bytes or a status, by way of one helper for compiled-in resources and one for
 * local files. read() and head() share that path and differ in a flag, which also changes what
 * maxSize means: a limit that refuses larger files, or the number of bytes to take from the start.
 */
#include "Platform/SoundPlayer/SoundFile.h"

#include "Platform/Files/RegularFile.h"

#include <QFile>

#include <unistd.h>

namespace orvane {

namespace {
SoundFile readResource(const QUrl &url, qint64 maxSize, bool headOnly)
{
    // Qt opens resources by a colon path, so "qrc:/a.wav" becomes ":/a.wav".
    QFile file(QLatin1Char(':') + url.path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (headOnly)
        return {SoundFile::Status::read, file.read(maxSize)};
    if (file.size() > maxSize)
        return {SoundFile::Status::tooLarge, {}};
    return {SoundFile::Status::read, file.readAll()};
}

SoundFile readLocal(const QString &path, qint64 maxSize, bool headOnly)
{
    OpenedFile file = openRegularFile(path, headOnly ? -1 : maxSize);
    if (file.status == OpenedFile::Status::tooLarge)
        return {SoundFile::Status::tooLarge, {}};
    if (file.status != OpenedFile::Status::opened)
        return {};
    if (headOnly) {
        QByteArray head(int(maxSize), Qt::Uninitialized);
        // Asking for 44 bytes of a 20-byte file gives n = 20, and truncating drops the
        // uninitialized rest.
        const ssize_t n = ::pread(file.file.get(), head.data(), size_t(head.size()), 0);
        if (n < 0)
            return {};
        head.truncate(int(n));
        return {SoundFile::Status::read, head};
    }
    // The limit is applied again while reading, since a file can grow after it was opened.
    ReadFile read = readAtMost(file.file.get(), maxSize);
    switch (read.status) {
    case ReadFile::Status::read: return {SoundFile::Status::read, std::move(read.bytes)};
    case ReadFile::Status::tooLarge: return {SoundFile::Status::tooLarge, {}};
    case ReadFile::Status::failed: break;
    }
    return {};
}

SoundFile readSound(const QUrl &url, qint64 maxSize, bool headOnly)
{
    if (url.scheme() == QLatin1String("qrc"))
        return readResource(url, maxSize, headOnly);
    if (url.isLocalFile())
        return readLocal(url.toLocalFile(), maxSize, headOnly);
    return {};
}
} // namespace

SoundFile SoundFile::read(const QUrl &url, qint64 maxSize)
{
    return readSound(url, maxSize, false);
}

SoundFile SoundFile::head(const QUrl &url, qint64 bytes)
{
    return readSound(url, bytes, true);
}

} // namespace orvane
