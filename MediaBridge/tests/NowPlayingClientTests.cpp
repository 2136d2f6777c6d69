/*
 * Checks a client's identity and its JSON form: which keys are written, which input is refused,
 * when an id matches and what makes two clients equal. Two helpers turn clients into compact JSON
 * and JSON text into decoded results, so that the cases can be written as plain text.
 */
#include "MediaBridge/NowPlayingClient.h"

#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

using namespace orvane;

namespace {
// QJsonObject keeps its keys sorted, so the compact text can be compared whole.
QByteArray json(const NowPlayingClient &client)
{
    return QJsonDocument(client.toJson()).toJson(QJsonDocument::Compact);
}

Decoded<NowPlayingClient> decode(const char *text)
{
    return NowPlayingClient::fromJson(QJsonDocument::fromJson(text).object());
}
} // namespace

TEST(NowPlayingClient, JsonWritesPresentFieldsOnlyAndReadsStrictly)
{
    EXPECT_EQ(json(NowPlayingClient("mpv")), R"({"id":"mpv"})");
    EXPECT_EQ(json(NowPlayingClient("a", QString("p"), 42)), R"({"id":"a","parentId":"p","pid":42})");

    struct Case {
        const char *text;
        std::optional<NowPlayingClient> client; // none: fails
    };
    // Null counts as absent for pid and parentId, and an unknown key is skipped, but a present
    // value of the wrong kind fails the whole client instead of being dropped.
    const std::vector<Case> cases = {
        {R"({"id":"mpv"})", NowPlayingClient("mpv")},
        {R"({"id":"a","pid":7,"parentId":"p","other":true})", NowPlayingClient("a", QString("p"), 7)},
        {R"({"id":"a","pid":null,"parentId":null})", NowPlayingClient("a")},
        {R"({"pid":7})", std::nullopt},
        {R"({"id":5})", std::nullopt},
        {R"({"id":"a","pid":"7"})", std::nullopt},
        {R"({"id":"a","pid":7.5})", std::nullopt},
        {R"({"id":"a","pid":4294967296})", std::nullopt}, // past 32 bits
        {R"({"id":"a","parentId":1})", std::nullopt},
    };
    for (const auto &c : cases) {
        const auto decoded = decode(c.text);
        EXPECT_EQ(decoded.value, c.client) << c.text;
        // A failure must carry an error text, and a success none.
        EXPECT_EQ(decoded.error.isEmpty(), c.client.has_value()) << c.text;
    }
    EXPECT_FALSE(NowPlayingClient::fromJson(QJsonValue("mpv")));
}

TEST(NowPlayingClient, MatchesItsIdOrItsParent)
{
    const NowPlayingClient withParent("org.example.Tab", QString("org.example.Browser"));
    const NowPlayingClient alone("mpv");
    // Ids are compared whole and case-sensitively: a shared prefix is no match, and a missing
    // parent does not match the empty text.
    EXPECT_TRUE(withParent.matches("org.example.Tab"));
    EXPECT_TRUE(withParent.matches("org.example.Browser"));
    EXPECT_FALSE(withParent.matches("org.example"));
    EXPECT_TRUE(alone.matches("mpv"));
    EXPECT_FALSE(alone.matches(""));
    EXPECT_FALSE(alone.matches("MPV"));
}

TEST(NowPlayingClient, EveryFieldCountsForEqualityAndHashing)
{
    const NowPlayingClient a("mpv", std::nullopt, 1), b("mpv", std::nullopt, 2), c("mpv");
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(a, NowPlayingClient("mpv", std::nullopt, 1));
    EXPECT_NE(NowPlayingClient("mpv", QString("x")), c);
    // The fourth entry equals a, so three remain.
    const QSet<NowPlayingClient> set{a, b, c, NowPlayingClient("mpv", std::nullopt, 1)};
    EXPECT_EQ(set.size(), 3);
    EXPECT_EQ(NowPlayingClient::logger().category(), "NowPlayingClientSubSystem");
}
