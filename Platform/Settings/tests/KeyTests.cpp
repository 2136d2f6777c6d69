/*
 * Checks how typed keys turn C++ values into stored JSON and back, and what they read when the
 * stored JSON does not fit. Writing goes through a key and is checked in the domain's persistent
 * layer; reading starts from raw JSON put there by store(), so a mistake in one direction cannot
 * hide behind the same mistake in the other. The last tests cover the stream of values and keys
 * limited to a range.
 */
#include "Platform/Settings/Key.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;

namespace {
// SettingsStore keeps one object per domain name, so the tests here share this domain object; home
// is declared first and so is set up before the domain is looked up.
struct KeyTest : ::testing::Test {
    test::TempConfigHome home;
    SettingsDomain &domain = SettingsStore::domain("key.tests");

    // Goes past the key's own conversion, which lets a test store JSON that a key of that type
    // would not write.
    void store(const QString &key, const QJsonValue &v) { domain.setValue(key, v); }
};
} // namespace

TEST_F(KeyTest, StoredFormsOfPlainTypes)
{
    Key<bool> b("b", false, domain);
    Key<float> f("f", 0.f, domain);
    Key<double> d("d", 0., domain);
    Key<int> i("i", 0, domain);
    Key<QString> s("s", "", domain);
    Key<QStringList> l("l", {}, domain);
    Key<QByteArray> data("data", {}, domain);
    b.set(true);
    f.set(0.1f);
    d.set(1.3);
    i.set(-4);
    s.set("x");
    l.set({"a", "b"});
    // The length is given because the first byte is zero: read as a C string, the literal would be
    // empty.
    data.set(QByteArray("\x00\xff", 2));
    EXPECT_EQ(domain.persistentValue("b"), QJsonValue(true));
    EXPECT_EQ(domain.persistentValue("f"), QJsonValue(0.1)); // not 0.10000000149011612
    EXPECT_EQ(domain.persistentValue("d"), QJsonValue(1.3));
    EXPECT_EQ(domain.persistentValue("i"), QJsonValue(-4));
    EXPECT_EQ(domain.persistentValue("s"), QJsonValue("x"));
    EXPECT_EQ(domain.persistentValue("l"), (QJsonArray{"a", "b"}));
    // JSON has no type for bytes, so they are stored as base64 under "$data"; the bytes 00 FF
    // encode to AP8=.
    EXPECT_EQ(domain.persistentValue("data"), (QJsonObject{{"$data", "AP8="}}));
    EXPECT_EQ(f.get(), 0.1f);
    EXPECT_EQ(data.get(), QByteArray("\x00\xff", 2));
}

TEST_F(KeyTest, FloatsAtTheEndsOfTheirRangeReadBackAsStored)
{
    // The shortest text of the largest float reads as a double a little
    // beyond it; it is still that float.
    const Key<float> f("f", 1.f, domain);
    // For a float, min() is the smallest positive normal value, not the most negative one, which
    // is lowest(); denorm_min() is smaller still and is lost if a conversion rounds it to zero.
    for (const float v : {std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                          std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min()}) {
        f.set(v);
        EXPECT_EQ(f.get(), v) << v;
    }
    // A number beyond every float is no float.
    store("f", 3.5e38);
    EXPECT_EQ(f.get(), 1.f);
}

TEST_F(KeyTest, UnreadableStoredValuesReadAsTheDefault)
{
    struct Case {
        const char *what;
        QJsonValue stored;
    };
    // The defaults differ from false, 0 and the empty string, so a failed conversion that yields a
    // zero value cannot pass for the default.
    Key<bool> b("b", true, domain);
    Key<double> d("d", 0.5, domain);
    Key<int> i("i", 7, domain);
    Key<QString> s("s", "def", domain);
    for (const Case &c :
         std::vector<Case>{{"string", "nope"}, {"object", QJsonObject{{"x", 1}}}, {"array", QJsonArray{1}}}) {
        store("b", c.stored);
        store("d", c.stored);
        store("i", c.stored);
        // A string is a valid value for this key, so the string case stores a number here instead.
        store("s", c.stored.isString() ? QJsonValue(1) : c.stored);
        EXPECT_TRUE(b.get()) << c.what;
        EXPECT_DOUBLE_EQ(d.get(), 0.5) << c.what;
        EXPECT_EQ(i.get(), 7) << c.what;
        EXPECT_EQ(s.get(), "def") << c.what;
    }
    store("b", 1); // a number is not a Bool
    EXPECT_TRUE(b.get());
    store("i", 2.5); // not a whole number
    EXPECT_EQ(i.get(), 7);
    store("i", 3.0e12); // out of int's range
    EXPECT_EQ(i.get(), 7);
    store("d", 2); // an integer is a fine double
    EXPECT_DOUBLE_EQ(d.get(), 2.0);
}

TEST_F(KeyTest, ResetRemovesTheEntryAndNonFiniteValuesAreNotStored)
{
    Key<double> d("d", 0.5, domain);
    d.set(2);
    d.reset();
    EXPECT_FALSE(domain.persistentValue("d"));
    EXPECT_DOUBLE_EQ(d.get(), 0.5);
    // The 3 is stored first to show that setting NaN also removes the earlier entry rather than
    // leaving it in place.
    d.set(3);
    d.set(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(domain.persistentValue("d"));
}

TEST_F(KeyTest, OptionalKeysRegisterNothingAndReadNoneWhenAbsentOrUnreadable)
{
    OptionalKey<QString> version("lastInstalledVersion", domain);
    // value() also looks at registered defaults, so finding nothing here shows that creating the
    // key registered none.
    EXPECT_FALSE(domain.value("lastInstalledVersion"));
    EXPECT_FALSE(version.get());
    version.set(QString("3.7.0"));
    EXPECT_EQ(version.get(), QString("3.7.0"));
    store("lastInstalledVersion", 37);
    EXPECT_FALSE(version.get());
    // The unreadable 37 is still stored at this point, so setting none has a real entry to remove.
    version.set(std::nullopt);
    EXPECT_FALSE(domain.persistentValue("lastInstalledVersion"));
}

TEST_F(KeyTest, ValuesGiveTheCurrentValueThenEachChangeOfThisKeyOnly)
{
    Key<int> a("a", 1, domain), b("b", 1, domain);
    std::vector<int> seen;
    auto sub = a.values().subscribe([&](const int &v) { seen.push_back(v); });
    a.set(2);
    b.set(5);
    a.reset();
    // The 1 comes on subscribing, the 2 from set, and the last 1 from reset, which brings back the
    // default; the 5 set on b does not appear.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 1}));
}

TEST_F(KeyTest, ARangedKeyReadsAStrayStoredNumberAsTheNearerEndAndKeepsWhatWasStored)
{
    struct Case {
        const char *what;
        QJsonValue stored;
        // One column type serves the three keys; the float and int expectations are cast back when
        // compared.
        double step, duration, count; // as read by the float, double and int key
    };
    const Key<float> step("step", 0.0625f, ValueRange<float>{0.01f, 0.1f}, domain);
    const Key<double> duration("duration", 1.3, ValueRange<double>{0.5, 5.0}, domain);
    const Key<int> count("count", 4, ValueRange<int>{0, 10}, domain);
    // A number is limited to the range only if the key's type can hold it. So 1e10 reads as 5.0
    // for the double, but as the default 4 for the int rather than its upper end 10. Likewise 1e39
    // gives the float its default 0.0625, not 0.1. The value 2 is inside two of the ranges but
    // above the float's, hence 0.1.
    const std::vector<Case> cases = {
        {"inside", 2, 0.1f, 2.0, 2},
        {"negative", -5, 0.01f, 0.5, 0},
        {"zero", 0, 0.01f, 0.5, 0},
        {"denormal", 1e-45, 0.01f, 0.5, 4}, // not whole: the int key's default
        {"huge", 1e10, 0.1f, 5.0, 4}, // beyond an int
        {"beyond a float", 1e39, 0.0625f, 5.0, 4},
        {"an end", 10, 0.1f, 5.0, 10},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 0.0625f, 1.3, 4},
        {"infinite", -std::numeric_limits<double>::infinity(), 0.0625f, 1.3, 4},
    };
    for (const auto &c : cases) {
        for (const char *name : {"step", "duration", "count"})
            store(name, c.stored);
        EXPECT_FLOAT_EQ(step.get(), float(c.step)) << c.what;
        EXPECT_DOUBLE_EQ(duration.get(), c.duration) << c.what;
        EXPECT_EQ(count.get(), int(c.count)) << c.what;
        // JSON has no NaN or infinity, so only finite rows can be expected to stay stored as
        // given.
        if (std::isfinite(c.stored.toDouble())) {
            EXPECT_EQ(domain.persistentValue("duration"), c.stored) << c.what;
        }
    }
    store("duration", 1e10);
    EXPECT_DOUBLE_EQ(duration.unbounded(), 1e10);
    std::vector<double> seen;
    // Subscribing while 1e10 is stored shows that the stream limits its first value as well as
    // later ones: 1e10 arrives as 5.0, then -1 as 0.5.
    auto sub = duration.values().subscribe([&](const double &v) { seen.push_back(v); });
    store("duration", -1);
    EXPECT_EQ(seen, (std::vector<double>{5.0, 0.5}));
}
