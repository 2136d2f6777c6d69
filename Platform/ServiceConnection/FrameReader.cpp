/*
 * Turns payloads into length-prefixed frames and cuts a byte stream back into payloads. Fed bytes
 * collect in one buffer behind a read offset, which moves on as frames are taken. The header at
 * the offset is checked after each feed and each take, so an oversized length fails the reader
 * without waiting for the payload.
 */
#include "Platform/ServiceConnection/FrameReader.h"

#include <QtEndian>

namespace orvane {

namespace {
constexpr qsizetype headerSize = 4;
}

QByteArray encodeFrame(QByteArrayView payload)
{
    QByteArray frame(headerSize, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(payload.size()), frame.data());
    frame.append(payload);
    return frame;
}

std::optional<quint32> FrameReader::announcedLength() const
{
    if (m_buffer.size() - m_offset < headerSize)
        return std::nullopt;
    return qFromBigEndian<quint32>(m_buffer.constData() + m_offset);
}

bool FrameReader::feed(QByteArrayView bytes)
{
    if (m_failed)
        return false;
    m_buffer.append(bytes);
    checkHeader();
    return !m_failed;
}

std::optional<QByteArray> FrameReader::takeFrame()
{
    const auto length = announcedLength();
    // With a length of 10 and 13 unread bytes only 9 follow the header, so nothing is taken; a
    // length of 0 gives an empty payload, not none.
    if (m_failed || !length || m_buffer.size() - m_offset - headerSize < qsizetype(*length))
        return std::nullopt;
    QByteArray payload = m_buffer.mid(m_offset + headerSize, *length);
    m_offset += headerSize + *length;
    compact();
    checkHeader(); // the next header may already be here
    return payload;
}

void FrameReader::checkHeader()
{
    if (auto length = announcedLength(); length && *length > m_maxPayload) {
        m_failed = true;
        m_buffer.clear();
        m_offset = 0;
    }
}

// Read frames leave the buffer in one move rather than one by one.
void FrameReader::compact()
{
    if (m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    } else if (m_offset > m_buffer.size() / 2) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
}

} // namespace orvane
