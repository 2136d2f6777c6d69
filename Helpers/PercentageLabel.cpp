/*
 * Turns a fraction into whole-number text and draws such text with steady digit positions.
 * percentageText formats what percentage returns. MonospacedNumber measures its font once in the
 * constructor, and width and paint then use the same advance per character, so a box sized by one
 * fits the other.
 */
#include "Helpers/PercentageLabel.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>

#include <cmath>

namespace orvane {

std::optional<qint64> percentage(float value)
{
    const float scaled = std::trunc(100.0f * value);
    // 2^63 is exact in float; anything from there on does not fit.
    constexpr float limit = 9223372036854775808.0f;
    // Tested before the cast, because converting an out-of-range float to an integer is undefined.
    // -2^63 itself fits, so only the upper limit is excluded.
    if (!std::isfinite(scaled) || scaled >= limit || scaled < -limit)
        return std::nullopt;
    return qint64(scaled);
}

QString percentageText(float value)
{
    const auto p = percentage(value);
    return p ? QLocale().toString(*p) : QStringLiteral("–");
}

MonospacedNumber::MonospacedNumber(const QFont &font) : m_font(font)
{
    const QFontMetricsF fm(font);
    for (char16_t c = u'0'; c <= u'9'; ++c)
        m_digit = std::max(m_digit, fm.horizontalAdvance(QChar(c)));
    m_ascent = fm.ascent();
    m_height = fm.height();
}

double MonospacedNumber::width(const QString &text) const
{
    const QFontMetricsF fm(m_font);
    double w = 0;
    for (QChar c : text)
        w += c.isDigit() ? m_digit : fm.horizontalAdvance(c);
    return w;
}

void MonospacedNumber::paint(QPainter &painter, QPointF topLeft, const QString &text, const QColor &color) const
{
    const QFontMetricsF fm(m_font);
    painter.save();
    painter.setFont(m_font);
    painter.setPen(color);
    double x = topLeft.x();
    const double baseline = topLeft.y() + m_ascent;
    for (QChar c : text) {
        const double glyph = fm.horizontalAdvance(c);
        const double advance = c.isDigit() ? m_digit : glyph;
        // Centres a narrow digit in its cell: a glyph of 6 in a cell of 10 starts 2 further right.
        painter.drawText(QPointF(x + (advance - glyph) / 2, baseline), QString(c));
        x += advance;
    }
    painter.restore();
}

} // namespace orvane
