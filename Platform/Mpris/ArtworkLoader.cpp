/*
 * Turns an art URL into the bytes of a checked picture, or into nothing. load() makes a Request
 * that only the returned Subscription owns, while callbacks hold weak pointers and do nothing once
 * it is gone. Local files are read before load() returns and the answer is posted to the main
 * thread; downloads answer from the reply's signals or the timeout. Both routes end in finish(),
 * which takes the callback out of the request so that it can run only once, and judges the picture
 * by its header.
 */
#include "Platform/Mpris/ArtworkLoader.h"

#include "Async/MainThread.h"
#include "Platform/PrivateFolder/PrivateFolder.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

// The state of one load. The reply is a QPointer because it can be deleted elsewhere, which then
// leaves null here instead of a dangling pointer.
struct ArtworkLoader::Request {
    Done done;
    ScopedTask timeout;
    QPointer<QNetworkReply> reply;
    QByteArray received;

    ~Request()
    {
        // Reached with a live reply when the subscription is dropped before an answer. abort()
        // emits finished at once, so the signals must be disconnected first.
        if (reply) {
            reply->disconnect();
            reply->abort();
            reply->deleteLater();
        }
    }
};

namespace {
constexpr qint64 readChunk = 64 * 1024;

// The caller must have checked that at + size lies within the bytes. The cast to quint8 stops
// bytes from 0x80 up being sign-extended into the higher bits.
quint32 bigEndian(const QByteArray &bytes, qsizetype at, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | quint8(bytes.at(at + i));
    return value;
}

std::optional<PictureHeader> pngHeader(const QByteArray &bytes)
{
    // The signature, then the IHDR chunk: width, height, bit depth, colour type.
    if (bytes.size() < 26 || !bytes.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n"))
        || bytes.mid(12, 4) != QByteArrayLiteral("IHDR"))
        return std::nullopt;
    // IHDR data starts at byte 16: four bytes of width, four of height, then depth at 24 and
    // colour type at 25, hence the minimum of 26 bytes.
    const int depth = quint8(bytes.at(24)), colourType = quint8(bytes.at(25));
    // Depth is tested first, so 16-bit grey counts as 64 bits; grey of 8 bits or less counts as 8.
    const int bits = depth == 16 ? 64 : colourType == 0 ? 8 : 32;
    return PictureHeader{bigEndian(bytes, 16, 4), bigEndian(bytes, 20, 4), bits};
}

std::optional<PictureHeader> jpegHeader(const QByteArray &bytes)
{
    if (!bytes.startsWith(QByteArrayLiteral("\xff\xd8")))
        return std::nullopt;
    // Walks the segments from just after the start marker until a frame header turns up. At least
    // four bytes must remain, enough for a marker and its length.
    for (qsizetype at = 2; at + 4 <= bytes.size();) {
        if (quint8(bytes.at(at)) != 0xff)
            return std::nullopt;
        const int marker = quint8(bytes.at(at + 1));
        if (marker == 0xff) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) { // no length
            at += 2;
            continue;
        }
        // The length counts its own two bytes but not the marker. A value under 2 is malformed,
        // and a segment running past the end is refused, so the reads below stay within the bytes.
        const qsizetype length = bigEndian(bytes, at + 2, 2);
        if (length < 2 || at + 2 + length > bytes.size())
            return std::nullopt;
        // 0xc4, 0xc8 and 0xcc lie in the same range but are not frame headers, so reading a size
        // from them would give nonsense.
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) { // precision, height, width, components
            // The component count at at + 9 is the last byte read, and a length of 8 is just
            // enough to cover it.
            if (length < 8)
                return std::nullopt;
            const int components = quint8(bytes.at(at + 9));
            return PictureHeader{bigEndian(bytes, at + 7, 2), bigEndian(bytes, at + 5, 2), components == 1 ? 8 : 32};
        }
        if (marker == 0xda) // image data before any frame header
            return std::nullopt;
        at += 2 + length;
    }
    return std::nullopt;
}
} // namespace

std::optional<PictureHeader> pictureHeader(const QByteArray &bytes)
{
    auto header = pngHeader(bytes);
    if (!header)
        header = jpegHeader(bytes);
    if (!header || header->width <= 0 || header->height <= 0)
        return std::nullopt;
    return header;
}

ArtworkLoader::ArtworkLoader(Clock &clock, ArtworkLimits limits, QObject *parent)
    : QObject(parent), m_clock(clock), m_limits(limits)
{}

ArtworkLoader::~ArtworkLoader() = default;

bool ArtworkLoader::looksLikePicture(const QByteArray &bytes, qint64 maxDecodedBytes)
{
    const auto header = pictureHeader(bytes);
    // The limit itself is allowed: 2048 x 2048 at 32 bits is 16,777,216 bytes, exactly the default
    // of 16 MiB.
    return header && header->width * header->height * header->bitsPerPixel / 8 <= maxDecodedBytes;
}

std::optional<QByteArray> ArtworkLoader::readLocalFile(const QString &path, qint64 maxBytes, const Clock &clock,
                                                       Duration deadline)
{
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QStringLiteral("//")))
        return std::nullopt;
    // Not blocking: a FIFO or a device there must not hold the player's
    // updates up; what it turns out to be is checked on the open file.
    FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    // Type and size come from the open descriptor, not the path, so they describe the very file
    // that is read below.
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes)
        return std::nullopt;
    QByteArray bytes;
    char buffer[readChunk];
    for (;;) {
        // Checked before each chunk of up to 64 KiB, so a slow file is given up between reads.
        // What was read so far is dropped, not returned.
        if (clock.now() >= deadline)
            return std::nullopt;
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return bytes;
        if (bytes.size() + n > maxBytes) // it grew since fstat
            return std::nullopt;
        bytes.append(buffer, n);
    }
}

Subscription ArtworkLoader::load(const QUrl &url, Done done)
{
    auto request = std::make_shared<Request>();
    request->done = std::move(done);
    std::weak_ptr<Request> weak = request;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        download(url, request);
    } else {
        std::optional<QByteArray> bytes;
        if (scheme == QLatin1String("file") && (url.host().isEmpty() || url.host() == QLatin1String("localhost")))
            bytes = readLocalFile(url.path(QUrl::FullyDecoded), m_limits.maxBytes, m_clock,
                                  m_clock.now() + m_limits.timeout);
        // Other schemes and file URLs naming another host come here too, with no bytes, so the
        // caller still gets an answer.
        runOnMain(this, [this, weak, bytes] {
            if (auto r = weak.lock())
                finish(r, bytes);
        });
    }
    // The lambda holds the last strong reference once load() returns; letting it go destroys the
    // request and any download with it.
    return Subscription([request]() mutable { request.reset(); });
}

void ArtworkLoader::download(const QUrl &url, const std::shared_ptr<Request> &request)
{
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest get(url);
    // Only to http(s), never from https down to http.
    get.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    get.setMaximumRedirectsAllowed(5);
    QNetworkReply *reply = m_network->get(get);
    request->reply = reply;
    std::weak_ptr<Request> weak = request;
    const auto fail = [this, weak] {
        if (auto r = weak.lock())
            finish(r, std::nullopt);
    };
    // One timer covers the whole transfer; arriving data does not restart it.
    request->timeout = m_clock.schedule(m_limits.timeout, this, fail);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply, fail] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // Gives up before the body arrives when the announced size is too big. The header may be
        // absent, so the bytes received are counted as well.
        if (length.isValid() && length.toLongLong() > m_limits.maxBytes)
            fail();
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, weak, fail] {
        auto r = weak.lock();
        if (!r)
            return;
        r->received += reply->readAll();
        if (r->received.size() > m_limits.maxBytes)
            fail();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, weak] {
        auto r = weak.lock();
        if (!r)
            return;
        // A reply without a status code reads as 0 and is refused along with everything outside
        // 200 to 299.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
            finish(r, std::nullopt);
            return;
        }
        r->received += reply->readAll();
        finish(r, r->received.size() <= m_limits.maxBytes ? std::optional(r->received) : std::nullopt);
    });
}

void ArtworkLoader::finish(const std::shared_ptr<Request> &request, std::optional<QByteArray> bytes)
{
    // Emptied before anything else, so a second call for the same request returns below without
    // answering again.
    auto done = std::exchange(request->done, {});
    if (!done)
        return;
    request->timeout.cancel();
    if (request->reply) {
        // Must come before abort(), whose finished signal would otherwise run the handler above.
        request->reply->disconnect(this);
        request->reply->abort();
        request->reply->deleteLater();
        request->reply = nullptr;
    }
    if (bytes && !looksLikePicture(*bytes, m_limits.maxDecodedBytes))
        bytes.reset();
    // Last, so the request is already cleaned up if the callback drops its subscription. The
    // caller's shared pointer keeps the request alive until this returns.
    done(std::move(bytes));
}

} // namespace orvane
