#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>

#include <optional>

class QPainter;

namespace orvane {

// The integer part of 100 × value (in single precision, towards zero); none
// when that is not a number or does not fit an integer.
std::optional<qint64> percentage(float value);
// A HUD's percentage label: the number in the user's locale without a percent
// sign, or a dash where there is no number to show.
QString percentageText(float value);

// A number whose digits all take the widest digit's advance, so that it
// does not jitter as it changes.
class MonospacedNumber {
public:
    explicit MonospacedNumber(const QFont &font);
    const QFont &font() const { return m_font; }
    double width(const QString &text) const;
    double height() const { return m_height; }
    // Draws text with its box's top-left at topLeft.
    void paint(QPainter &painter, QPointF topLeft, const QString &text, const QColor &color) const;

private:
    QFont m_font;
    double m_digit = 0;
    double m_ascent = 0;
    double m_height = 0;
};

} // namespace orvane
