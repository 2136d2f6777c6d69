#include "Platform/Mpris/ArtworkLoader.h"

#include "Async/MainThread.h"
#include "Platform/PrivateFolder/PrivateFolder.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

struct ArtworkLoader::Request {
    Done done;
    ScopedTask timeout;
    QPointer<QNetworkReply> reply;
    QByteArray received;

    ~Request()
    {
        if (reply) {
            reply->disconnect();
            reply->abort();
            reply->deleteLater();
        }
    }
};

namespace {
constexpr qint64 readChunk = 64 * 1024;

} // namespace

ArtworkLoader::ArtworkLoader(Clock &clock, ArtworkLimits limits, QObject *parent)
    : QObject(parent), m_clock(clock), m_limits(limits)
{}

ArtworkLoader::~ArtworkLoader() = default;

bool ArtworkLoader::looksLikePicture(const QByteArray &bytes, qint64 maxDecodedBytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.canRead())
        return false;
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return false;
    // As the decoder counts: the pixels in the format it reads them into.
    const QImage::Format format = reader.imageFormat();
    const qint64 bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    return qint64(size.width()) * size.height() * bits / 8 <= maxDecodedBytes;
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
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes)
        return std::nullopt;
    QByteArray bytes;
    char buffer[readChunk];
    for (;;) {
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
        runOnMain(this, [this, weak, bytes] {
            if (auto r = weak.lock())
                finish(r, bytes);
        });
    }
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
    request->timeout = m_clock.schedule(m_limits.timeout, this, fail);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply, fail] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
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
    auto done = std::exchange(request->done, {});
    if (!done)
        return;
    request->timeout.cancel();
    if (request->reply) {
        request->reply->disconnect(this);
        request->reply->abort();
        request->reply->deleteLater();
        request->reply = nullptr;
    }
    if (bytes && !looksLikePicture(*bytes, m_limits.maxDecodedBytes))
        bytes.reset();
    done(std::move(bytes));
}

} // namespace orvane
