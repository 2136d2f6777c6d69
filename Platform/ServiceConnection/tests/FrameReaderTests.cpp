/*
 * Checks how a byte stream is cut into frames of a four-byte length and a payload: encodeFrame
 * builds the input, feed takes the bytes in and takeFrame hands out whole frames until it has
 * none. A reader gets its cap when built. Once a length exceeds it the reader stays failed, yet a
 * frame completed earlier can still be taken.
 */
#include "Platform/ServiceConnection/FrameReader.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {
std::vector<QByteArray> framesOf(FrameReader &reader)
{
    std::vector<QByteArray> out;
    while (auto f = reader.takeFrame())
        out.push_back(*f);
    return out;
}
} // namespace

TEST(FrameReader, FramesAreABigEndianLengthAndThePayload)
{
    EXPECT_EQ(encodeFrame("abc"),
              QByteArray("\x00\x00\x00\x03"
                         "abc",
                         7));
    EXPECT_EQ(encodeFrame(""), QByteArray(4, '\0'));
    // 0x01020304 & 0xffff is 0x0304, so the payload is 772 bytes long and its two low length bytes
    // differ, which shows their order.
    EXPECT_EQ(encodeFrame(QByteArray(0x01020304 & 0xffff, 'x')).left(4), QByteArray("\x00\x00\x03\x04", 4));
}

TEST(FrameReader, CutsBytesIntoFramesHoweverTheyArrive)
{
    const QByteArray stream = encodeFrame("first") + encodeFrame("") + encodeFrame(QByteArray(300, 'z'));
    // Chunks of 1 and 3 split the first header, 4 ends right after it, and the full 317 bytes
    // bring all three frames in one feed.
    for (int chunk : {1, 3, 4, 7, 100, int(stream.size())}) {
        FrameReader reader(1024);
        std::vector<QByteArray> frames;
        for (int at = 0; at < stream.size(); at += chunk) {
            ASSERT_TRUE(reader.feed(stream.mid(at, chunk)));
            for (auto &f : framesOf(reader))
                frames.push_back(f);
        }
        EXPECT_EQ(frames, (std::vector<QByteArray>{"first", "", QByteArray(300, 'z')})) << chunk;
        EXPECT_FALSE(reader.takeFrame());
    }
}

TEST(FrameReader, AFrameOverTheCapFailsBeforeItsPayloadIsKept)
{
    FrameReader atCap(8);
    ASSERT_TRUE(atCap.feed(encodeFrame("12345678")));
    EXPECT_EQ(atCap.takeFrame(), QByteArray("12345678"));

    FrameReader over(8);
    EXPECT_FALSE(over.feed(QByteArray("\x00\x00\x00\x09", 4)));
    EXPECT_TRUE(over.hasFailed());
    EXPECT_FALSE(over.takeFrame());
    EXPECT_FALSE(over.feed("more"));

    // A length of 4 GiB announced by the peer: refused from its header alone.
    FrameReader huge(8);
    EXPECT_FALSE(huge.feed(QByteArray("\xff\xff\xff\xff", 4)));

    // A good frame followed by an oversized one: the good one is still read.
    FrameReader mixed(8);
    mixed.feed(encodeFrame("ok") + QByteArray("\x00\x01\x00\x00", 4));
    EXPECT_EQ(mixed.takeFrame(), QByteArray("ok"));
    EXPECT_TRUE(mixed.hasFailed());
}
