#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <algorithm>
#include <string_view>

namespace orvane {

// Checks of short names (files, bus names, ids) character by character.
// They stand in for regular expressions on the app's everyday paths: a
// pattern engine and its compiler cost half a megabyte of resident code in
// a process that otherwise never needs one.

// An ASCII letter or digit, or one of the ASCII characters in extra.
inline bool isPlainChar(char16_t c, std::string_view extra = {})
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
        || (c > 0 && c < 128 && extra.find(char(c)) != std::string_view::npos);
}

// Every character of text is plain (an empty text is).
inline bool isPlainText(QStringView text, std::string_view extra = {})
{
    return std::all_of(text.begin(), text.end(), [extra](QChar c) { return isPlainChar(c.unicode(), extra); });
}

// A hexadecimal digit: 0-9 and a-f, and A-F too when anyCase.
inline bool isHexDigit(char16_t c, bool anyCase = false)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (anyCase && c >= u'A' && c <= u'F');
}

// Every character of text is a lower-case hexadecimal digit.
inline bool isLowerHex(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return isHexDigit(c.unicode()); });
}
inline bool isLowerHex(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return isHexDigit(char16_t(uchar(c))); });
}

} // namespace orvane
