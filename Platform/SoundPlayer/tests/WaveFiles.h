#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <cmath>

namespace orvane::test {

inline QByteArray le16(quint16 v)
{
    v = qToLittleEndian(v);
    return QByteArray(reinterpret_cast<const char *>(&v), 2);
}

inline QByteArray le32(quint32 v)
{
    v = qToLittleEndian(v);
    return QByteArray(reinterpret_cast<const char *>(&v), 4);
}

struct WaveFormat {
    quint16 tag = 1; // PCM
    quint16 channels = 1;
    quint32 rate = 22050;
    quint16 bits = 16;
};

// A WAV file of a format chunk and a data chunk. With the format chunk 16
// bytes long (no extra), the fields sit at: RIFF size 4, format tag 20,
// channels 22, rate 24, frame size 32, bits 34, "data" 36, its size 40,
// samples from 44.
inline QByteArray waveFile(const WaveFormat &f, const QByteArray &samples, const QByteArray &extraFormat = {})
{
    const quint16 frame = quint16(f.channels * f.bits / 8);
    QByteArray format = le16(f.tag) + le16(f.channels) + le32(f.rate) + le32(f.rate * frame) + le16(frame)
        + le16(f.bits) + extraFormat;
    QByteArray chunks = "fmt " + le32(quint32(format.size())) + format + "data" + le32(quint32(samples.size())) + samples;
    return "RIFF" + le32(quint32(4 + chunks.size())) + "WAVE" + chunks;
}

// Overwrites bytes of a file at an offset.
inline QByteArray patched(QByteArray file, int at, const QByteArray &bytes)
{
    file.replace(at, bytes.size(), bytes);
    return file;
}

// A mono 16-bit tone at 22050 Hz.
inline QByteArray toneSamples(double seconds)
{
    const int rate = 22050, samples = int(rate * seconds);
    QByteArray data;
    for (int i = 0; i < samples; ++i)
        data.append(le16(quint16(qint16(8000 * std::sin(2 * M_PI * 440 * i / rate)))));
    return data;
}

inline QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

inline QString writeTone(const QString &path, double seconds)
{
    return writeFile(path, waveFile({}, toneSamples(seconds)));
}

} // namespace orvane::test
