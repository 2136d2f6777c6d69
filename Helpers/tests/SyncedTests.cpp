/*
 * Checks Synced, which edits several bound values through one shared control or one control per
 * source, and ShadowCache, which keeps a rendered shadow between paints. For Synced, the tests
 * work real spin boxes and the switch, then compare the held values, the log of writes and the
 * prefixes that tell which controls are present. For ShadowCache, they paint into images and read
 * the render count and single pixels.
 */
#include "Helpers/ShadowCache.h"
#include "Helpers/Synced.h"

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <array>

using namespace orvane;

namespace {
// Three values held elsewhere, edited through their bindings.
struct Held {
    std::array<int, 3> values{};
    std::vector<int> writes; // which source each write went to

    // Both closures hold this, so a Held must stay in place and outlive the Synced that uses it;
    // the tests declare it first for that reason.
    Binding<int> binding(int i)
    {
        return {[this, i] { return values[i]; },
                [this, i](const int &v) {
                    // Logged even when the value is unchanged, so a needless write shows up too.
                    writes.push_back(i);
                    values[i] = v;
                }};
    }
    std::vector<SyncedSource<int>> sources(int count)
    {
        std::vector<SyncedSource<int>> out;
        for (int i = 0; i < count; ++i)
            out.push_back({QStringLiteral("source %1").arg(i), binding(i)});
        return out;
    }
};

// A control: a spin box labelled with the title it was given.
Synced::Content<int> spinBoxes()
{
    return [](const std::optional<QString> &title, Binding<int> value, QWidget *parent) -> QWidget * {
        auto *box = new QSpinBox(parent);
        // The range comes before the value, because a spin box starts at 0 to 99 and would clamp
        // anything outside that.
        box->setRange(-100, 100);
        box->setValue(value.get());
        box->setPrefix(title.value_or("all") + ": ");
        // Connected only after the starting value is set; otherwise setValue would write that
        // value back through the binding and put it in the log.
        QObject::connect(box, &QSpinBox::valueChanged, box, [value](int v) { value.set(v); });
        return box;
    };
}

// The cast relies on the controls coming from spinBoxes.
QStringList prefixes(const Synced &synced)
{
    QStringList out;
    for (QWidget *control : synced.controls())
        out << static_cast<QSpinBox *>(control)->prefix();
    return out;
}
} // namespace

TEST(Synced, EqualValuesOpenSyncedAndOneControlSetsThemAll)
{
    Held held;
    held.values = {4, 4, 4};
    Synced synced("Icon", held.sources(3), spinBoxes());
    EXPECT_TRUE(synced.isSynced());
    EXPECT_EQ(synced.findChild<QLabel *>("syncedTitle")->text(), "Icon");
    EXPECT_EQ(synced.syncSwitch()->text(), "Sync");
    // A failed ASSERT ends the test here, before the first control is used.
    ASSERT_EQ(prefixes(synced), QStringList({"all: "}));
    static_cast<QSpinBox *>(synced.controls()[0])->setValue(9);
    EXPECT_EQ(held.values, (std::array<int, 3>{9, 9, 9}));
    EXPECT_EQ(held.writes, (std::vector<int>{0, 1, 2})) << "in source order";
}

TEST(Synced, DifferentValuesOpenSeparateAndSyncingSpreadsTheFirst)
{
    Held held;
    held.values = {1, 2, 3};
    Synced synced("Alignment", held.sources(3), spinBoxes());
    EXPECT_FALSE(synced.isSynced());
    EXPECT_EQ(prefixes(synced), QStringList({"source 0: ", "source 1: ", "source 2: "}));
    static_cast<QSpinBox *>(synced.controls()[1])->setValue(7);
    EXPECT_EQ(held.values, (std::array<int, 3>{1, 7, 3})) << "a source's own control";

    // Drops the write of 7 made above, so the log holds only what the switch causes.
    held.writes.clear();
    synced.syncSwitch()->click();
    EXPECT_TRUE(synced.isSynced());
    EXPECT_EQ(held.values, (std::array<int, 3>{1, 1, 1}));
    EXPECT_EQ(held.writes, (std::vector<int>{1, 2})) << "the first one keeps its value";
    EXPECT_EQ(prefixes(synced), QStringList({"all: "}));

    // Off again: nothing written, one control per source with the same value.
    held.writes.clear();
    synced.syncSwitch()->click();
    EXPECT_FALSE(synced.isSynced());
    EXPECT_TRUE(held.writes.empty());
    // The loop below would pass unnoticed on an empty list, so the size is settled first.
    ASSERT_EQ(synced.controls().size(), 3u);
    for (QWidget *control : synced.controls())
        EXPECT_EQ(static_cast<QSpinBox *>(control)->value(), 1);
}

TEST(Synced, ASingleSourceStartsSyncedAndBothModesEditIt)
{
    Held held;
    held.values = {5, 0, 0};
    Synced synced("One", held.sources(1), spinBoxes());
    EXPECT_TRUE(synced.isSynced());
    static_cast<QSpinBox *>(synced.controls()[0])->setValue(6);
    synced.setSynced(false);
    EXPECT_EQ(prefixes(synced), QStringList({"source 0: "}));
    // The controls are fetched again because the mode change replaced the "all" control with the
    // source's own.
    static_cast<QSpinBox *>(synced.controls()[0])->setValue(8);
    EXPECT_EQ(held.values[0], 8);
}

TEST(ShadowCache, APictureAtRestIsMadeOnce)
{
    QImage target(200, 200, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2);
    target.fill(Qt::transparent);
    QPainter p(&target);
    ShadowCache cache;
    const QRectF shape(20, 20, 50, 30);
    auto draw = [&](QPainter &q) { q.fillRect(shape, Qt::black); };
    for (int frame = 0; frame < 5; ++frame)
        cache.paint(p, shape, 10, QColor(0, 0, 0, 84), 1, draw);
    EXPECT_EQ(cache.renders(), 1);
    // Only the number before draw differs from the earlier calls, 2 instead of 1, and that alone
    // brings a new render.
    cache.paint(p, shape, 10, QColor(0, 0, 0, 84), 2, draw); // the shape changed
    EXPECT_EQ(cache.renders(), 2);
    p.end();
    // Soft: darkest inside, fading outside the shape.
    EXPECT_GT(qAlpha(target.pixel(90, 70)), qAlpha(target.pixel(30, 70)));
    // At ratio 2, pixel (30, 70) is point (15, 35), five points left of the shape, while (90, 70)
    // above is its centre, (45, 35). Six paints have piled up on this image, so the alphas are
    // compared rather than matched to exact numbers.
    EXPECT_GT(qAlpha(target.pixel(30, 70)), 0);
    EXPECT_EQ(qAlpha(target.pixel(199, 199)), 0);
}

// What stands on the shadow lands on the shape at every pixel ratio, not
// scaled a second time by the kept picture's own ratio.
TEST(ShadowCache, WhatStandsOnTheShadowCoversTheShapeAtEachRatio)
{
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        QImage target(int(200 * ratio), int(200 * ratio), QImage::Format_ARGB32_Premultiplied);
        target.setDevicePixelRatio(ratio);
        target.fill(Qt::white);
        QPainter p(&target);
        ShadowCache cache;
        const QRectF shape(40, 40, 50, 30);
        auto draw = [&](QPainter &q) { q.fillRect(shape, Qt::black); };
        cache.paint(p, shape, 6, QColor(0, 0, 0, 84), 1, draw, 0, [&](QPainter &q) { q.fillRect(shape, Qt::red); });
        p.end();
        // Takes points: (85, 65) reads pixel (170, 130) at ratio 2.
        auto at = [&](double x, double y) { return target.pixelColor(int(x * ratio), int(y * ratio)); };
        EXPECT_EQ(at(45, 45), QColor(Qt::red));
        // Near the shape's far corner, (90, 70), so a cover drawn too small or shifted up and left
        // would miss it.
        EXPECT_EQ(at(85, 65), QColor(Qt::red));
        // Doubling the shape's numbers would span 80 to 180 across and 80 to 140 down, which takes
        // in this point.
        EXPECT_NE(at(120, 95), QColor(Qt::red)); // where a doubled offset would put it
    }
}
