#pragma once

#include "Async/Clock.h"
#include "Async/Subscription.h"
#include "Platform/Mpris/MprisPlayerState.h"

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace orvane {

// What one piece of artwork may be: its bytes, the time to get them, and the
// memory of the picture they hold once decoded.
struct ArtworkLimits {
    qint64 maxBytes = 8 * 1024 * 1024;
    Duration timeout = std::chrono::seconds(5);
    qint64 maxDecodedBytes = qint64(largestArtworkMiB) * 1024 * 1024;
};

// What a PNG's or a JPEG's header says: its size, and the bits a pixel
// takes once decoded (8 for grey, 64 for 16-bit samples, else 32).
struct PictureHeader {
    qint64 width = 0;
    qint64 height = 0;
    int bitsPerPixel = 32;
};
// None for bytes that start no PNG or JPEG, or one of no pixels.
std::optional<PictureHeader> pictureHeader(const QByteArray &bytes);

// Fetches the picture behind a player's art URL: file:// is read from disk
// (regular files only, opened without blocking), http(s) is downloaded; any
// other scheme gives nothing. Both are capped in size and in time, and what
// came must be a PNG or a JPEG that decodes within maxDecodedBytes (read
// from its header), else it gives nothing too. The answer comes on the main thread, once, and
// never from inside load().
class ArtworkLoader : public QObject {
    Q_OBJECT
public:
    explicit ArtworkLoader(Clock &clock = Clock::main(), ArtworkLimits limits = ArtworkLimits(), QObject *parent = nullptr);
    ~ArtworkLoader() override;

    using Done = std::function<void(std::optional<QByteArray>)>;
    // Dropping the subscription cancels the load: done is then not called.
    [[nodiscard]] Subscription load(const QUrl &url, Done done);

    const ArtworkLimits &limits() const { return m_limits; }

    // The bytes start a PNG or a JPEG that decodes within maxDecodedBytes.
    static bool looksLikePicture(const QByteArray &bytes, qint64 maxDecodedBytes);
    // A local regular file of at most maxBytes, read until the deadline on
    // the clock at most.
    static std::optional<QByteArray> readLocalFile(const QString &path, qint64 maxBytes, const Clock &clock,
                                                   Duration deadline);

private:
    struct Request;
    void download(const QUrl &url, const std::shared_ptr<Request> &request);
    void finish(const std::shared_ptr<Request> &request, std::optional<QByteArray> bytes);

    Clock &m_clock;
    ArtworkLimits m_limits;
    QNetworkAccessManager *m_network = nullptr;
};

} // namespace orvane
