#include "Loggable/LogText.h"

namespace orvane {

namespace {

bool printable(char32_t c)
{
    if (!QChar::isPrint(c))
        return false;
    // Qt counts them as printable, but a viewer may well break the line there.
    const QChar::Category category = QChar::category(c);
    return category != QChar::Separator_Line && category != QChar::Separator_Paragraph;
}

QString byteEscape(uint byte)
{
    return QString::asprintf("\\x%02X", byte);
}

// How code point c shows in a log line.
QString shown(char32_t c)
{
    switch (c) {
    case U'\\': return QStringLiteral("\\\\");
    case U'\n': return QStringLiteral("\\n");
    case U'\r': return QStringLiteral("\\r");
    case U'\t': return QStringLiteral("\\t");
    default: break;
    }
    if (c < 0x20 || c == 0x7F)
        return byteEscape(c);
    if (!printable(c))
        return QString::asprintf("\\u{%04X}", uint(c));
    return QString::fromUcs4(&c, 1);
}

// The code point at p[0..n) and its length in bytes; a length of 0 when the
// bytes there are no well-formed UTF-8 (an overlong form, a surrogate, past
// U+10FFFF, cut short).
int decodeUtf8(const uchar *p, qsizetype n, char32_t &c)
{
    const uchar b = p[0];
    int length;
    uchar low = 0x80, high = 0xBF; // the range of the second byte
    if (b < 0x80) {
        c = b;
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        c = b & 0x0F;
        low = b == 0xE0 ? 0xA0 : 0x80;
        high = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        c = b & 0x07;
        low = b == 0xF0 ? 0x90 : 0x80;
        high = b == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (n < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        const uchar next = p[i];
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
            return 0;
        c = (c << 6) | (next & 0x3F);
    }
    return length;
}

// The code point at text[i] and how many UTF-16 units it takes; a lone
// surrogate stands for itself.
int decodeUtf16(QStringView text, qsizetype i, char32_t &c)
{
    const QChar first = text[i];
    if (first.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        c = QChar::surrogateToUcs4(first, text[i + 1]);
        return 2;
    }
    c = first.unicode();
    return 1;
}

// Appends piece unless that would pass the limit; false once it would.
bool append(QString &out, const QString &piece, qsizetype maxLength)
{
    if (out.size() + piece.size() > maxLength)
        return false;
    out += piece;
    return true;
}

// unit: the singular; an s makes the plural.
QString cutMarker(qsizetype left, const char *unit)
{
    return QStringLiteral("\u2026 [%1 more %2%3]").arg(left).arg(QLatin1String(unit), left == 1 ? "" : "s");
}

} // namespace

QString LogText::escaped(QByteArrayView utf8, qsizetype maxLength)
{
    const auto *p = reinterpret_cast<const uchar *>(utf8.data());
    const qsizetype n = utf8.size();
    QString out;
    out.reserve(qMin(n, maxLength) + 16);
    for (qsizetype i = 0; i < n;) {
        char32_t c = 0;
        const int length = decodeUtf8(p + i, n - i, c);
        if (!append(out, length ? shown(c) : byteEscape(p[i]), maxLength))
            return out + cutMarker(n - i, "byte");
        i += length ? length : 1;
    }
    return out;
}

QString LogText::escaped(QStringView text, qsizetype maxLength)
{
    QString out;
    out.reserve(qMin(text.size(), maxLength) + 16);
    for (qsizetype i = 0; i < text.size();) {
        char32_t c = 0;
        const int length = decodeUtf16(text, i, c);
        if (!append(out, shown(c), maxLength)) {
            qsizetype left = 0;
            for (qsizetype j = i; j < text.size(); j += decodeUtf16(text, j, c))
                ++left;
            return out + cutMarker(left, "character");
        }
        i += length;
    }
    return out;
}

} // namespace orvane
