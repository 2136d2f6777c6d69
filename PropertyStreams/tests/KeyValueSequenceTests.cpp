/*
 * Checks property observation both by name and by typed getter, against an object whose setters
 * announce each write. On the main thread the elements arrive inside the setter call, so most
 * tests compare right after it without running the event loop. The last test moves the object to a
 * worker thread, where reads must happen there and elements must come to the main thread in order.
 */
#include "PropertyStreams/KeyValueSequence.h"

#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

using namespace orvane;
namespace Opt = KeyValueObservingOptions;

class Dial : public QObject {
    Q_OBJECT
    Q_PROPERTY(int level READ level WRITE setLevel NOTIFY levelChanged)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged)
    Q_PROPERTY(int quiet READ quiet CONSTANT)
public:
    int level() const
    {
        // Notes a read from a thread other than the object's own. The flag is mutable because this
        // getter is const, and atomic because the main thread looks at it while the worker runs.
        if (QThread::currentThread() != thread())
            readElsewhere = true;
        return m_level;
    }
    void setLevel(int v)
    {
        m_level = v;
        // Emitted on every call, even when the value is the same, so one call makes one element.
        Q_EMIT levelChanged();
    }
    QString label() const { return m_label; }
    void setLabel(const QString &v)
    {
        m_label = v;
        Q_EMIT labelChanged();
    }
    // Has no notify signal, which makes it the property that exists but can't be observed.
    int quiet() const { return 1; }
    mutable std::atomic<bool> readElsewhere = false;
Q_SIGNALS:
    void levelChanged();
    void labelChanged();

private:
    int m_level = 0;
    QString m_label = "none";
};

namespace {
template <class V>
struct Recorder {
    std::vector<KeyValueChange<V>> changes;
    bool finished = false;
    Subscription subscribe(const Stream<KeyValueChange<V>> &s)
    {
        // The callbacks hold a plain pointer to this recorder, so it must outlive the
        // subscription. The tests declare it first, and locals are destroyed in reverse order.
        return s.subscribe([this](const KeyValueChange<V> &c) { changes.push_back(c); }, [this] { finished = true; });
    }
};
} // namespace

TEST(KeyValueSequence, InitialThenEveryChangeWithOldAndNewInOrder)
{
    Dial dial;
    dial.setLevel(3);
    Recorder<int> byName, typed;
    auto a = byName.subscribe(observeProperty<int>(&dial, "level", Opt::New | Opt::Old | Opt::Initial));
    auto b = typed.subscribe(observe(&dial, &Dial::level, &Dial::levelChanged, Opt::New | Opt::Old | Opt::Initial));
    dial.setLevel(4);
    dial.setLevel(5);
    dial.setLevel(6);
    // Each row is {new, old}. The initial element has no old value although Old was asked for, as
    // no change led to it.
    const std::vector<KeyValueChange<int>> expected = {{3, std::nullopt}, {4, 3}, {5, 4}, {6, 5}};
    EXPECT_EQ(byName.changes, expected);
    EXPECT_EQ(typed.changes, expected);
}

TEST(KeyValueSequence, FieldsArePresentOnlyWhenAskedFor)
{
    Dial dial;
    Recorder<int> onlyOld, onlyNew;
    auto a = onlyOld.subscribe(observeProperty<int>(&dial, "level", Opt::Old));
    auto b = onlyNew.subscribe(observeProperty<int>(&dial, "level", Opt::New));
    dial.setLevel(1);
    // The old value is 0, the level read at subscription, before any change came.
    EXPECT_EQ(onlyOld.changes, (std::vector<KeyValueChange<int>>{{std::nullopt, 0}}));
    EXPECT_EQ(onlyNew.changes, (std::vector<KeyValueChange<int>>{{1, std::nullopt}}));
}

TEST(KeyValueSequence, EachSubscriberObservesOnItsOwnUntilItLetsGo)
{
    Dial dial;
    Recorder<int> a, b;
    auto subA = a.subscribe(observeProperty<int>(&dial, "level", Opt::New));
    {
        auto subB = b.subscribe(observeProperty<int>(&dial, "level", Opt::New));
        // Both subscriptions are alive here, but subB ends with this block, so level 2 reaches
        // only the first recorder: 2 elements against 1.
        dial.setLevel(1);
    }
    dial.setLevel(2);
    EXPECT_EQ(a.changes.size(), 2u);
    EXPECT_EQ(b.changes.size(), 1u);
    // Letting go is not the end of the stream, so the finish callback stays silent.
    EXPECT_FALSE(b.finished);
}

TEST(KeyValueSequence, UnobservablePropertiesEndAtOnceWithoutElements)
{
    Dial dial;
    for (const char *name : {"quiet", "missing"}) {
        Recorder<QVariant> r;
        auto sub = r.subscribe(observeProperty(&dial, name, Opt::New | Opt::Initial));
        EXPECT_TRUE(r.finished) << name;
        EXPECT_TRUE(r.changes.empty()) << name;
    }
}

TEST(KeyValueSequence, ValuesThatDoNotConvertGiveAbsentFields)
{
    Dial dial;
    Recorder<QObject *> r;
    auto sub = r.subscribe(observeProperty<QObject *>(&dial, "label", Opt::New | Opt::Old));
    dial.setLabel("x");
    ASSERT_EQ(r.changes.size(), 1u);
    // A QString can't become a QObject pointer, so both fields are empty, yet the element itself
    // still arrives.
    EXPECT_FALSE(r.changes[0].newValue);
    EXPECT_FALSE(r.changes[0].oldValue);
}

TEST(KeyValueSequence, EndsWhenTheSubjectIsDestroyed)
{
    auto dial = std::make_unique<Dial>();
    Recorder<int> r;
    auto sub = r.subscribe(observeProperty<int>(dial.get(), "level", Opt::New));
    dial.reset();
    EXPECT_TRUE(r.finished);
}

// Each value is taken where its change is announced: the main thread never
// reads the property while the other thread writes it, and no value is lost.
TEST(KeyValueSequence, ChangesOnAnotherThreadArriveOnTheMainThreadInOrder)
{
    QThread worker;
    worker.start();
    auto *dial = new Dial;
    // Moved before anyone subscribes, so that both observations are set up in the worker's thread.
    dial->moveToThread(&worker);
    Recorder<int> byName, typed;
    bool offMain = false;
    const auto record = [&](Recorder<int> &r) {
        return [&](const KeyValueChange<int> &c) {
            offMain |= QThread::currentThread() != QCoreApplication::instance()->thread();
            r.changes.push_back(c);
        };
    };
    const int options = Opt::New | Opt::Old | Opt::Initial;
    auto a = observeProperty<int>(dial, "level", options).subscribe(record(byName));
    auto b = observe(dial, &Dial::level, &Dial::levelChanged, options).subscribe(record(typed));
    // Queued behind the start of both observations in the same thread, so each reads the initial 0
    // before the loop runs. The initial element and 50 changes make the 51 awaited below.
    QMetaObject::invokeMethod(dial, [dial] {
        for (int i = 1; i <= 50; ++i)
            dial->setLevel(i);
    });
    ASSERT_TRUE(test::waitUntil([&] { return byName.changes.size() == 51 && typed.changes.size() == 51; }));
    std::vector<KeyValueChange<int>> expected = {{0, std::nullopt}};
    for (int i = 1; i <= 50; ++i)
        expected.push_back({i, i - 1});
    EXPECT_EQ(byName.changes, expected);
    EXPECT_EQ(typed.changes, expected);
    EXPECT_FALSE(offMain);
    // Must be checked before the object is handed to deleteLater below.
    EXPECT_FALSE(dial->readElsewhere);

    // Let go while the other thread keeps changing it: nothing more arrives.
    a.cancel();
    b.cancel();
    QMetaObject::invokeMethod(dial, [dial] { dial->setLevel(99); });
    QMetaObject::invokeMethod(dial, &QObject::deleteLater);
    worker.quit();
    // Once the worker has finished, anything it queued for the main thread is already waiting, so
    // draining next would bring a late element to light as a count above 51.
    worker.wait();
    test::drainEvents();
    EXPECT_EQ(byName.changes.size(), 51u);
    EXPECT_EQ(typed.changes.size(), 51u);
}

#include "KeyValueSequenceTests.moc"
