/*
 * Pins down the text exchanged with Lunar: the access key made from a serial number, the request
 * built around that key, and the decoding of reply lines into commands. These are pure functions
 * from input to output, so fixed strings suffice and no connection is needed. The connection tests
 * rely on the same serial number and request size.
 */
#include "LunarSupport/LunarCommand.h"
#include "LunarSupport/LunarProtocol.h"

#include <gtest/gtest.h>

using namespace orvane;
using C = LunarCommand;

TEST(LunarProtocol, KeyFromTheSerialNumber)
{
    // SHA-256, first 20 bytes, Base64 (here "Fy2WPiT/rBH8+gMv..."), "/" and "+" as ".".
    EXPECT_EQ(LunarProtocol::accessKey("C02TEST0000"), "Fy2WPiT.rBH8.gMvoUxy6FVKlAI=");
    EXPECT_EQ(LunarProtocol::accessKey(""), "47DEQpj8HBSa..TImW.5JCeuQeQ=");
}

TEST(LunarProtocol, TheRequestIsFourFieldsEachEndedByByteOne)
{
    const QByteArray request = LunarProtocol::request(LunarProtocol::accessKey("C02TEST0000"));
    EXPECT_EQ(request,
              QByteArray("Fy2WPiT.rBH8.gMvoUxy6FVKlAI=\x01"
                         "listen\x01"
                         "--json\x01"
                         "--only-user-adjustments\x01"));
    // The key has 28 characters, the three words 6, 6 and 23, and the four end bytes bring the sum
    // to 67.
    EXPECT_EQ(request.size(), 67);
}

TEST(LunarProtocol, ReplyLinesToCommands)
{
    struct Case {
        const char *line;
        std::optional<LunarCommand> command; // none: the line is an error
    };
    // The display 9223372036854775807 is 2^63 - 1, which a double would round up to 2^63, so it
    // must be read as an integer. Yet 3.0 is accepted as whole. Keys are case-sensitive, and null
    // counts as absent for the levels but not for the display. 1e400 is beyond the range of a
    // double and makes the line an error.
    const Case cases[] = {
        // The first of brightness, contrast, volume, mute is reported.
        {R"({"display":2,"brightness":0.5,"volume":0.3})", C{2, C::Brightness{0.5}}},
        {R"({"display":2,"mute":true})", C{2, C::Mute{true}}},
        {R"({"display":2})", C{2, std::nullopt}},
        {R"({"display":2,"brightness":null,"contrast":70})", C{2, C::Contrast{70}}},
        {R"({"display":2,"volume":null,"mute":false})", C{2, C::Mute{false}}},
        {R"({"display":2,"brightness":null,"contrast":null,"volume":null,"mute":null})", C{2, std::nullopt}},
        // Unknown keys are ignored; numbers pass as they are, unclamped.
        {R"({"display":-1,"volume":1e2,"source":"keyboard","detail":{"a":[1]}})", C{-1, C::Volume{100}}},
        {R"({"display":9223372036854775807,"contrast":-5.5})", C{9223372036854775807LL, C::Contrast{-5.5}}},
        {R"({"display":3.0,"brightness":1})", C{3, C::Brightness{1}}},
        // Errors: display missing, null, not whole, not a number; wrong types.
        {R"({"brightness":0.5})", std::nullopt},
        {R"({"Display":2})", std::nullopt},
        {R"({"display":null})", std::nullopt},
        {R"({"display":2.5})", std::nullopt},
        {R"({"display":"2"})", std::nullopt},
        {R"({"display":2,"mute":1})", std::nullopt},
        {R"({"display":2,"brightness":"0.5"})", std::nullopt},
        {R"({"display":2,"brightness":true})", std::nullopt},
        // Not JSON, or not an object.
        {R"({"display":2)", std::nullopt},
        {"hello", std::nullopt},
        {"", std::nullopt},
        {"[1,2]", std::nullopt},
        {R"({"display":2,"volume":1e400})", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const auto decoded = WholeLunarCommand::decode(c.line);
        // An error row expects no value and a message, since the decoder has to say what was
        // wrong. Such a row ends here because there is no command to compare.
        if (!c.command) {
            EXPECT_FALSE(decoded);
            EXPECT_FALSE(decoded.error.isEmpty());
            continue;
        }
        ASSERT_TRUE(decoded) << qPrintable(decoded.error);
        EXPECT_EQ(decoded.value->command(), *c.command);
    }
}
