/*
 * Checks typed reading of JSON fields. Text goes through parseJsonObject into a JsonFields reader,
 * whose getters return an optional value and leave a mark in ok() when a present value has the
 * wrong type or range. A null or missing field is no error unless it is read through required().
 */
#include "OrvaneCore/JsonFields.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {
// When the text does not parse, the test fails but goes on with an empty object, so value_or keeps
// the reader usable.
JsonFields fields(const char *json)
{
    QString error;
    auto object = parseJsonObject(json, &error);
    EXPECT_TRUE(object) << qPrintable(error);
    return JsonFields(object.value_or(QJsonObject()));
}
} // namespace

TEST(JsonFields, PresentAbsentNullAndWrongTypes)
{
    auto f = fields(R"({"i":-9223372036854775808,"w":2.0,"d":0.25,"b":true,"s":"x","n":null,"extra":[1]})");
    EXPECT_EQ(f.integer("i"), std::numeric_limits<qint64>::min());
    // A whole number written as 2.0 still reads as an integer; 2.5 below does not.
    EXPECT_EQ(f.integer("w"), 2);
    EXPECT_EQ(f.number("d"), 0.25);
    EXPECT_EQ(f.number("w"), 2.0);
    EXPECT_EQ(f.boolean("b"), true);
    EXPECT_EQ(f.string("s"), "x");
    EXPECT_EQ(f.integer("n"), std::nullopt);
    EXPECT_EQ(f.string("missing"), std::nullopt);
    EXPECT_TRUE(f.ok());

    struct Bad {
        const char *json;
        std::function<void(JsonFields &)> read;
    };
    const Bad bad[] = {
        {R"({"i":2.5})", [](JsonFields &f) { f.integer("i"); }},
        {R"({"i":9223372036854775808})", [](JsonFields &f) { f.integer("i"); }},
        {R"({"i":"2"})", [](JsonFields &f) { f.integer("i"); }},
        {R"({"d":"0.5"})", [](JsonFields &f) { f.number("d"); }},
        {R"({"b":1})", [](JsonFields &f) { f.boolean("b"); }},
        {R"({"s":5})", [](JsonFields &f) { f.string("s"); }},
        {R"({})", [](JsonFields &f) { f.required("i", &JsonFields::integer); }},
        {R"({"i":null})", [](JsonFields &f) { f.required("i", &JsonFields::integer); }},
    };
    for (const auto &c : bad) {
        SCOPED_TRACE(c.json);
        // A failed read stays recorded in its reader, so the rows must not share one.
        auto f = fields(c.json);
        c.read(f);
        EXPECT_FALSE(f.ok());
    }
}

TEST(JsonFields, OnlyObjectsParse)
{
    QString error;
    EXPECT_FALSE(parseJsonObject("[1]", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(parseJsonObject("{\"a\":", &error));
    EXPECT_FALSE(parseJsonObject("{\"a\":1e400}", &error));
    EXPECT_TRUE(parseJsonObject(" {\"a\":1} ", &error));
}
