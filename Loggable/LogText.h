#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace orvane {

// Text from outside (another app's reply, a name a D-Bus peer chose) made
// fit for one log line. Whoever sent it could otherwise end the line and
// forge the next, hide text behind terminal controls or fill the log with
// one endless line. What prints nothing shows as an escape:
//
//   \n \r \t                                     as such
//   other control characters, invalid UTF-8      \xNN, one per byte
//   the backslash                                \\ (so an escape can't be forged)
//   other characters that print nothing          \u{NNNN}
//   (formatting marks such as U+202E, line and paragraph separators,
//   private use, unassigned code points, lone surrogates)
//
// Past maxLength characters of output the rest is cut, and a marker says how
// much: "… [1234 more bytes]" (or "characters", for text that came as such).
namespace LogText {

inline constexpr qsizetype defaultMaxLength = 300;

QString escaped(QByteArrayView utf8, qsizetype maxLength = defaultMaxLength);
QString escaped(QStringView text, qsizetype maxLength = defaultMaxLength);
// Spelled out, since either type would convert to the other's view.
inline QString escaped(const QString &text, qsizetype maxLength = defaultMaxLength)
{
    return escaped(QStringView(text), maxLength);
}
inline QString escaped(const QByteArray &utf8, qsizetype maxLength = defaultMaxLength)
{
    return escaped(QByteArrayView(utf8), maxLength);
}

} // namespace LogText

} // namespace orvane
