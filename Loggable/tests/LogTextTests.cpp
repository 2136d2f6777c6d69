/*
 * Checks how LogText::escaped() turns bytes and text from outside into something that can stand on
 * one log line. Each test walks a table of cases, and SCOPED_TRACE names the current one, so a
 * failure tells which input it belongs to. The first two tests cover what is escaped, the last one
 * how a long result is cut.
 */
#include "Loggable/LogText.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(LogText, BytesFromOutsideShowWhatPrintsNothingAsEscapes)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        QString shown;
    };
    const Case cases[] = {
        {"plain JSON stays", R"({"display":2,"mute":true})", R"({"display":2,"mute":true})"},
        {"UTF-8 letters and emoji stay", "Bildschirm \xc3\xa4 \xf0\x9f\x94\x86", QStringLiteral("Bildschirm ä 🔆")},
        {"line ends and tabs", "a\nb\r\nc\td", R"(a\nb\r\nc\td)"},
        {"a forged second entry", "x\n{\"level\":\"fault\"}", R"(x\n{"level":"fault"})"},
        {"terminal controls", "\x1b[2Jred\x07", R"(\x1B[2Jred\x07)"},
        {"NUL and DEL", QByteArray("a\0b\x7f", 4), R"(a\x00b\x7F)"},
        {"the backslash, so that no escape can be forged", R"(a\x41)", R"(a\\x41)"},
        {"a byte that starts nothing", "\x17 4\xc4t", R"(\x17 4\xC4t)"},
        {"a sequence cut short at the end", "ok\xe2\x82", R"(ok\xE2\x82)"},
        {"overlong forms", "\xc0\xaf\xe0\x80\xaf", R"(\xC0\xAF\xE0\x80\xAF)"},
        {"an encoded surrogate", "\xed\xa0\x80", R"(\xED\xA0\x80)"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", R"(\xF4\x90\x80\x80)"},
        {"C1 controls", "a\xc2\x85z", R"(a\u{0085}z)"},
        {"text turned around (U+202E) and hidden (U+200B)", "abc\xe2\x80\xae\xe2\x80\x8b", R"(abc\u{202E}\u{200B})"},
        {"line and paragraph separators", "a\xe2\x80\xa8z\xe2\x80\xa9", R"(a\u{2028}z\u{2029})"},
        {"private use", "\xee\x80\x80", R"(\u{E000})"},
        {"unassigned", "\xf3\xa0\x80\x80", R"(\u{E0000})"},
        {"empty", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LogText::escaped(c.bytes), c.shown);
    }
}

TEST(LogText, TextFromOutsideIsEscapedTheSameWay)
{
    struct Case {
        const char *what;
        QString text;
        QString shown;
    };
    // Text arrives as UTF-16, so the broken input here is a surrogate without its partner. A
    // proper pair is one character and stays; the same halves in the wrong order are two escapes.
    const Case cases[] = {
        {"plain", QStringLiteral("org.mpris.MediaPlayer2.vlc"), QStringLiteral("org.mpris.MediaPlayer2.vlc")},
        {"a line end", QStringLiteral("vlc\nAllowed"), QStringLiteral(R"(vlc\nAllowed)")},
        {"a character outside the basic plane", QStringLiteral("🎵 x"), QStringLiteral("🎵 x")},
        {"a lone surrogate", QString(QChar(0xD800)) + "x", QStringLiteral(R"(\u{D800}x)")},
        {"a surrogate pair turned around", QString(QChar(0xDC00)) + QChar(0xD800), QStringLiteral(R"(\u{DC00}\u{D800})")},
        {"a bidi override", QStringLiteral("abc\u202Efdp.exe"), QStringLiteral(R"(abc\u{202E}fdp.exe)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LogText::escaped(c.text), c.shown);
    }
}

TEST(LogText, LongTextIsCutWithAMarkerOfHowMuch)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        qsizetype maxLength;
        QString shown;
    };
    // The limit counts the shown text without the marker. With a limit of 10, "abcdefgh" takes 8
    // and \x01 would need 4 more, so the cut falls after the h and two bytes are left, the control
    // byte and the z.
    const Case cases[] = {
        {"at the limit: whole", QByteArray(10, 'a'), 10, QString(10, 'a')},
        {"one past it", QByteArray(11, 'a'), 10, QString(10, 'a') + QStringLiteral("… [1 more byte]")},
        {"a megabyte", QByteArray(1 << 20, 'a'), 300, QString(300, 'a') + QStringLiteral("… [1048276 more bytes]")},
        // An escape is never split; the bytes it stood for count as left.
        {"an escape at the edge", "abcdefgh\x01z", 10, QStringLiteral("abcdefgh… [2 more bytes]")},
        {"a character at the edge", "abcdefghi\xc3\xa4", 9, QStringLiteral("abcdefghi… [2 more bytes]")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LogText::escaped(c.bytes, c.maxLength), c.shown);
    }
    // 401 characters less the 300 shown leave 101. The note is one character though it takes two
    // UTF-16 units; counting units would give 102.
    EXPECT_EQ(LogText::escaped(QString(400, u'ä') + QStringLiteral("🎵"), 300),
              QString(300, u'ä') + QStringLiteral("… [101 more characters]"))
        << "text counts what is left in characters";
    // No limit is passed, so this also fixes the default at 300. Each byte becomes four
    // characters, so 75 bytes fit and 925 are left.
    EXPECT_EQ(LogText::escaped(QByteArray(1000, '\x01')).size(), 300 + QStringLiteral("… [925 more bytes]").size())
        << "the limit is on what the log gets, escapes and all";
}
