/*
 * Puts a JPEG stream into a TIFF file without decoding it, by writing a small directory in front
 * of the unchanged bytes. readFrame walks the stream to its frame header and describable decides
 * whether the directory can express what it finds; anything else yields no TIFF. From the frame,
 * tiffWrappingJpeg works out the offsets, and entries() fills the directory with them. The offsets
 * hold only if the bytes are then appended in exactly the order they were computed for.
 */
#include "MediaBridge/JpegTiff.h"

#include <QtEndian>

#include <limits>
#include <vector>

namespace orvane {

namespace {
// What the TIFF needs to know of the stream: its frame header.
struct JpegFrame {
    quint16 width = 0;
    quint16 height = 0;
    int components = 0;
    int lumaHorizontal = 1;
    int lumaVertical = 1;
};

quint16 bigEndian16(const uchar *at)
{
    return qFromBigEndian<quint16>(at);
}

// May have filled part of *out when it returns false, so the caller must then discard it.
bool describable(const uchar *frame, qsizetype length, JpegFrame *out)
{
    // precision, height, width, count, then three bytes per component
    if (length < 6 || frame[0] != 8)
        return false;
    out->height = bigEndian16(frame + 1);
    out->width = bigEndian16(frame + 3);
    out->components = frame[5];
    if (out->width == 0 || out->height == 0 || length < 6 + 3 * out->components)
        return false;
    // The second of a component's three bytes holds the horizontal factor in its high half and the
    // vertical one in its low half: 0x21 means 2 across and 1 down.
    const auto sampling = [&](int c) { return frame[6 + 3 * c + 1]; };
    if (out->components == 1)
        return true;
    // With both chroma components at 1x1, the luma factors are themselves the subsampling ratio
    // that the TIFF tag wants.
    if (out->components != 3 || sampling(1) != 0x11 || sampling(2) != 0x11)
        return false;
    out->lumaHorizontal = sampling(0) >> 4;
    out->lumaVertical = sampling(0) & 0x0f;
    const auto oneOrTwo = [](int f) { return f == 1 || f == 2; };
    return oneOrTwo(out->lumaHorizontal) && oneOrTwo(out->lumaVertical);
}

// Walks the marker segments up to the frame header.
std::optional<JpegFrame> readFrame(const QByteArray &jpeg)
{
    const auto *bytes = reinterpret_cast<const uchar *>(jpeg.constData());
    const qsizetype size = jpeg.size();
    if (size < 4 || bytes[0] != 0xff || bytes[1] != 0xd8)
        return std::nullopt;
    // Four bytes must be left for the marker and its length to be readable.
    for (qsizetype at = 2; at + 4 <= size;) {
        if (bytes[at] != 0xff)
            return std::nullopt;
        const uchar marker = bytes[at + 1];
        // Moves on by one byte only, since the second 0xff may itself be the start of the marker.
        if (marker == 0xff) { // fill byte
            ++at;
            continue;
        }
        // The length counts its own two bytes but not the marker's. A segment at 2 with length 16
        // is therefore followed by one at 20, and its content is 14 bytes.
        const qsizetype length = bigEndian16(bytes + at + 2);
        if (length < 2 || at + 2 + length > size)
            return std::nullopt;
        const uchar *segment = bytes + at + 4;
        // Adobe's segment names the colour transform: RGB or CMYK streams carry it.
        if (marker == 0xee)
            return std::nullopt;
        if (marker == 0xc0 || marker == 0xc1) { // baseline, extended sequential
            JpegFrame frame;
            if (!describable(segment, length - 2, &frame))
                return std::nullopt;
            return frame;
        }
        // 0xc4, 0xc8 and 0xcc lie in the same range but are not frame headers, so they are skipped
        // like other segments.
        if (marker >= 0xc2 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc)
            return std::nullopt; // another kind of frame
        if (marker == 0xda)
            return std::nullopt; // image data before any frame header
        at += 2 + length;
    }
    return std::nullopt;
}

enum Tag : quint16 {
    imageWidth = 256,
    imageLength = 257,
    bitsPerSample = 258,
    compression = 259,
    photometricInterpretation = 262,
    stripOffsets = 273,
    samplesPerPixel = 277,
    rowsPerStrip = 278,
    stripByteCounts = 279,
    planarConfiguration = 284,
    yCbCrSubSampling = 530,
};
enum FieldType : quint16 {
    shortType = 3,
    longType = 4,
};
constexpr quint16 jpegCompression = 7;
constexpr quint16 blackIsZero = 1;
constexpr quint16 yCbCr = 6;

struct Entry {
    quint16 tag;
    quint16 type;
    quint32 count;
    // The value itself when it fits in four bytes (left-aligned), else its offset.
    quint32 value;
};

// Converts explicitly, so the file is little-endian whatever the machine's own byte order.
void append16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void append32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// The list must stay in ascending tag order, as TIFF requires, and its length must match
// entryCount in tiffWrappingJpeg: 11 for colour, 10 for greyscale.
std::vector<Entry> entries(const JpegFrame &frame, quint32 bitsAt, quint32 stripAt, quint32 stripSize)
{
    const bool colour = frame.components == 3;
    // Three 16-bit sample depths take six bytes and don't fit in the value, so colour stores their
    // offset; greyscale stores its single 8 directly.
    std::vector<Entry> list = {
        {imageWidth, longType, 1, frame.width},
        {imageLength, longType, 1, frame.height},
        {bitsPerSample, shortType, quint32(frame.components), colour ? bitsAt : 8},
        {compression, shortType, 1, jpegCompression},
        {photometricInterpretation, shortType, 1, colour ? yCbCr : blackIsZero},
        {stripOffsets, longType, 1, stripAt},
        {samplesPerPixel, shortType, 1, quint32(frame.components)},
        {rowsPerStrip, longType, 1, frame.height},
        {stripByteCounts, longType, 1, stripSize},
        {planarConfiguration, shortType, 1, 1},
    };
    // Factors 2 and 1 give 0x00010002, written as the bytes 02 00 01 00.
    if (colour) // two shorts in the value's four bytes, little-endian
        list.push_back(
            {yCbCrSubSampling, shortType, 2, quint32(frame.lumaHorizontal) | (quint32(frame.lumaVertical) << 16)});
    return list;
}
} // namespace

std::optional<QByteArray> tiffWrappingJpeg(const QByteArray &jpeg)
{
    const auto frame = readFrame(jpeg);
    // The size limit keeps the strip's offset and end well within TIFF's 32-bit numbers.
    if (!frame || jpeg.size() > std::numeric_limits<quint32>::max() / 2)
        return std::nullopt;
    // Header, the directory, the bits per sample (8, 8, 8), then the stream.
    constexpr quint32 headerSize = 8;
    const quint32 entryCount = frame->components == 3 ? 11 : 10;
    // For colour this is 8 + 2 + 11 * 12 + 4 = 146, which puts the stream at 154; for greyscale
    // the two are 134 and 142.
    const quint32 bitsAt = headerSize + 2 + entryCount * 12 + 4;
    const quint32 stripAt = bitsAt + 8;
    QByteArray tiff;
    tiff.reserve(stripAt + jpeg.size());
    tiff.append("II", 2);
    append16(tiff, 42);
    append32(tiff, headerSize);
    append16(tiff, quint16(entryCount));
    for (const Entry &e : entries(*frame, bitsAt, stripAt, quint32(jpeg.size()))) {
        append16(tiff, e.tag);
        append16(tiff, e.type);
        append32(tiff, e.count);
        append32(tiff, e.value);
    }
    append32(tiff, 0); // no further directory
    // Four 16-bit values fill the 8 bytes reserved before the stream, the last as padding.
    // Greyscale writes them too, although no entry points there, so that stripAt holds for both.
    for (int i = 0; i < 4; ++i)
        append16(tiff, i < 3 ? 8 : 0);
    tiff.append(jpeg);
    return tiff;
}

} // namespace orvane
