/*
 * Runs the loader against real files and small local HTTP servers, with time that moves only when
 * a test advances it. Most tests go through loadNow(), which starts a load, spins the event loop
 * until the answer comes and checks that it didn't come from inside load(). The timeout and cancel
 * tests hold the subscription themselves, as its lifetime or the clock is what they examine.
 */
#include "Async/tests/ManualClock.h"
#include "Platform/Mpris/ArtworkLoader.h"
#include "Platform/Mpris/tests/TestPlayers.h"

#include "TestSupport/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace orvane;

namespace {
// One flat colour compresses to very little, so even a large picture stays under the byte limit
// and only its decoded size can refuse it.
QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return test::imageBytes(image);
}

// One answer for every request (status line, headers and body, then the
// connection closes), or no answer at all.
class HttpServer {
public:
    explicit HttpServer(QByteArray response) : m_response(std::move(response))
    {
        // No port is given, so the system picks a free one; url() asks for it.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in several pieces, each with its own readyRead; the
                    // property lets only the first one answer.
                    const bool first = socket->property("answered").isNull();
                    socket->readAll();
                    if (m_response.isEmpty() || !first)
                        return;
                    socket->setProperty("answered", true);
                    socket->write(m_response);
                    // Closes only after the written bytes have gone out, so the answer isn't cut
                    // short.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl url(const QString &path = "/cover.png") const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    // Without a length the body ends where the connection closes, so the loader can't know its
    // size beforehand.
    static QByteArray ok(const QByteArray &body, bool withLength = true)
    {
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n";
        if (withLength)
            head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        return head + "\r\n" + body;
    }

private:
    QByteArray m_response;
    QTcpServer m_server;
};

struct ArtworkLoaderTest : ::testing::Test {
    ManualClock clock;
    // At most 65536 bytes as loaded, five seconds on the clock, and 262144 bytes once decoded. The
    // loader is built from clock and limits, so both must be declared before it.
    ArtworkLimits limits{64 * 1024, std::chrono::seconds(5), 256 * 256 * 4};
    ArtworkLoader loader{clock, limits};
    QTemporaryDir dir;

    struct Result {
        bool done = false;
        std::optional<QByteArray> bytes;
    };
    // Starts a load whose answer lands in result; the subscription is kept.
    Subscription load(const QUrl &url, Result &result)
    {
        // The callback holds a reference to result, which must outlive the subscription. In
        // loadNow() it does, as sub is declared later and so destroyed first.
        return loader.load(url, [&result](std::optional<QByteArray> b) {
            EXPECT_FALSE(result.done) << "answered twice";
            result.done = true;
            result.bytes = std::move(b);
        });
    }
    std::optional<QByteArray> loadNow(const QUrl &url)
    {
        Result result;
        auto sub = load(url, result);
        EXPECT_FALSE(result.done) << "answered from inside load()";
        EXPECT_TRUE(test::waitUntil([&] { return result.done; }));
        return result.bytes;
    }
    QString file(const QString &name, const QByteArray &content)
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return f.fileName();
    }
};
} // namespace

TEST_F(ArtworkLoaderTest, LocalFilesArePicturesWithinTheLimitsOrNothing)
{
    const QByteArray cover = png(32, 32);
    EXPECT_EQ(loadNow(QUrl::fromLocalFile(file("cover.png", cover))), cover);
    EXPECT_EQ(loadNow(QUrl::fromLocalFile(file("with space é.png", cover))), cover);
    EXPECT_EQ(loadNow(QUrl::fromLocalFile(file("text.png", "no picture"))), std::nullopt);
    // 512 * 512 * 4 is 1048576 bytes, four times the limit; the next picture hits the limit
    // exactly and still passes.
    EXPECT_EQ(loadNow(QUrl::fromLocalFile(file("wide.png", png(512, 512)))), std::nullopt) << "over the decoded size";
    EXPECT_TRUE(loadNow(QUrl::fromLocalFile(file("fits.png", png(256, 256)))));
    // Fewer pixels, but 64 bits each: as much memory as the decoder refuses.
    QImage deep(200, 200, QImage::Format_RGBA64);
    deep.fill(Qt::darkCyan);
    // 200 * 200 * 8 is 320000 bytes, over the limit, where four bytes a pixel would give 160000
    // and pass.
    EXPECT_EQ(loadNow(QUrl::fromLocalFile(file("deep.png", test::imageBytes(deep)))), std::nullopt);
    // The picture at the start is a good one, so the 71680 bytes of padding alone make the loader
    // refuse it.
    EXPECT_EQ(loadNow(QUrl::fromLocalFile(file("big.png", cover + QByteArray(70 * 1024, '\0')))), std::nullopt)
        << "over the byte limit";
    EXPECT_EQ(loadNow(QUrl::fromLocalFile(dir.path())), std::nullopt) << "a folder";
    EXPECT_EQ(loadNow(QUrl::fromLocalFile(dir.filePath("missing.png"))), std::nullopt);
    // The path leads to a good picture on this machine; the foreign host in the address is what
    // rules it out.
    EXPECT_EQ(loadNow(QUrl("file://otherhost" + file("remote.png", cover))), std::nullopt);
}

// A FIFO where the cover should be must not hold the player's updates up.
TEST_F(ArtworkLoaderTest, AFifoIsNoPictureAndDoesNotBlock)
{
    const QString fifo = dir.filePath("cover.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QElapsedTimer timer;
    timer.start();
    // Opening a FIFO for reading normally blocks until someone writes. The loader's own timeout
    // can't help, as nobody advances the clock, so real time is measured.
    EXPECT_EQ(loadNow(QUrl::fromLocalFile(fifo)), std::nullopt);
    EXPECT_LT(timer.elapsed(), 2000);
}

TEST_F(ArtworkLoaderTest, OtherSchemesGiveNothing)
{
    const QByteArray cover = png(8, 8);
    for (const QString &url : {QString("data:image/png;base64,") + QString::fromLatin1(cover.toBase64()),
                               QString("ftp://127.0.0.1/cover.png"), QString("cover.png"), QString("")})
        EXPECT_EQ(loadNow(QUrl(url)), std::nullopt) << url.toStdString();
}

TEST_F(ArtworkLoaderTest, DownloadsArePicturesWithinTheLimitsOrNothing)
{
    const QByteArray cover = png(32, 32);
    HttpServer good(HttpServer::ok(cover));
    EXPECT_EQ(loadNow(good.url()), cover);
    HttpServer unsized(HttpServer::ok(cover, false));
    EXPECT_EQ(loadNow(unsized.url()), cover);

    // The body is a good cover, so only the status can refuse it.
    HttpServer missing("HTTP/1.1 404 Not Found\r\nContent-Length: " + QByteArray::number(cover.size()) + "\r\n\r\n" + cover);
    EXPECT_EQ(loadNow(missing.url()), std::nullopt);
    // Refused for its announced length, though the body sent is small. The next server announces
    // none, so its 128 KiB must be counted as they come.
    HttpServer announcedBig("HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n" + cover);
    EXPECT_EQ(loadNow(announcedBig.url()), std::nullopt);
    HttpServer streamedBig(HttpServer::ok(cover + QByteArray(128 * 1024, 'x'), false));
    EXPECT_EQ(loadNow(streamedBig.url()), std::nullopt);
    HttpServer notAPicture(HttpServer::ok("<html>cover</html>"));
    EXPECT_EQ(loadNow(notAPicture.url()), std::nullopt);
}

TEST_F(ArtworkLoaderTest, ASilentServerTimesOutOnTheClock)
{
    HttpServer silent{QByteArray()};
    Result result;
    auto sub = load(silent.url(), result);
    // The condition never holds: this just runs the event loop for 200 ms of real time.
    test::waitUntil([] { return false; }, 200); // the request goes out
    EXPECT_FALSE(result.done);
    // 4.9 s is still within the limit of 5 s; the further 0.1 s reaches it, and the answer comes
    // from inside advance().
    clock.advance(4.9);
    EXPECT_FALSE(result.done);
    clock.advance(0.1);
    EXPECT_TRUE(result.done);
    EXPECT_EQ(result.bytes, std::nullopt);
}

TEST_F(ArtworkLoaderTest, DroppingTheSubscriptionCancels)
{
    HttpServer good(HttpServer::ok(png(8, 8)));
    Result http, local;
    {
        // Both subscriptions end with this block, before the event loop has run, so neither load
        // can have answered yet.
        auto a = load(good.url(), http);
        auto b = load(QUrl::fromLocalFile(file("c.png", png(8, 8))), local);
    }
    test::waitUntil([] { return false; }, 300);
    // Goes past the five seconds as well: a cancelled load must not report a timeout either.
    clock.advance(10.0);
    EXPECT_FALSE(http.done);
    EXPECT_FALSE(local.done);
}
