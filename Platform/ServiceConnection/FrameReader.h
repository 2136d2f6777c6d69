#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace orvane {

// Messages on a service connection travel as frames: a big-endian unsigned
// 32-bit length, then that many bytes.
QByteArray encodeFrame(QByteArrayView payload);

// Cuts the bytes read from a connection into frames. A frame that announces
// more than the cap fails the reader before its payload is buffered: past it
// the stream can't be trusted, so the connection is to be closed.
class FrameReader {
public:
    explicit FrameReader(quint32 maxPayload) : m_maxPayload(maxPayload) {}

    // False once the reader has failed.
    bool feed(QByteArrayView bytes);
    // The next complete frame's payload, or none until more bytes come.
    std::optional<QByteArray> takeFrame();

    bool hasFailed() const { return m_failed; }
    quint32 maxPayload() const { return m_maxPayload; }
    // Bytes fed and not yet taken as a frame: once takeFrame() has given
    // all it can, more than none means a frame has begun and not ended.
    qsizetype bufferedBytes() const { return m_buffer.size() - m_offset; }

private:
    // The announced length of the frame at the read position, when its
    // header is complete.
    std::optional<quint32> announcedLength() const;
    void checkHeader();
    void compact();

    quint32 m_maxPayload;
    QByteArray m_buffer;
    qsizetype m_offset = 0;
    bool m_failed = false;
};

} // namespace orvane
