/*
 * Checks how the acknowledgements list decodes, how the window's frame is worked out, and how the
 * live window behaves. The decode and frame tests call static functions on plain values and need
 * no window. The last test takes the one shared window through opening, switching and closing a
 * licence, with a ManualClock in place of real time, then waits for its deletion.
 */
#include "Async/tests/ManualClock.h"
#include "Orvane/Support/AcknowledgementsWindow.h"
#include "TestSupport/TestSupport.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace orvane;
using Ack = AcknowledgementsWindow::AckInfo;

namespace {

struct DecodeCase {
    QByteArray json;
    std::vector<Ack> list;
};

TEST(Acknowledgements, TheListDecodesWholeOrNotAtAll)
{
    // One bad entry discards the good ones before it, as in the case whose second entry has no
    // name. Only the license may be absent, giving nullopt, but when present it must be a string.
    const DecodeCase cases[] = {
        {R"([{"name":"Qt","link":"https://qt.io","license":"LGPL"},{"name":"xcb","link":"https://x"}])",
         {{"Qt", "https://qt.io", "LGPL"}, {"xcb", "https://x", std::nullopt}}},
        {"[]", {}},
        {R"([{"name":"Qt"}])", {}},
        {R"([{"name":"Qt","link":"x"},{"link":"y"}])", {}},
        {R"([{"name":"Qt","link":5}])", {}},
        {R"([{"name":"Qt","link":"x","license":true}])", {}},
        {R"({"name":"Qt","link":"x"})", {}},
        {R"(["Qt"])", {}},
        {"not json", {}},
        {"", {}},
    };
    for (const DecodeCase &c : cases)
        EXPECT_EQ(AcknowledgementsWindow::decode(c.json), c.list) << c.json.toStdString();
}

TEST(Acknowledgements, TheShippedListNamesTheLibrariesTheAppUses)
{
    QStringList names;
    for (const Ack &a : AcknowledgementsWindow::load()) {
        names << a.name;
        EXPECT_TRUE(a.license) << a.name.toStdString();
    }
    for (const QString lib : {"Qt", "PulseAudio client library", "XCB"})
        EXPECT_TRUE(names.contains(lib)) << lib.toStdString();
}

struct FrameCase {
    QRect frame;
    QRect opened;
    QRect closed;
};

TEST(Acknowledgements, ALicenceWidensTheWindowOnBothSidesAndClosingNarrowsItBack)
{
    // Opening moves the left edge 200 to the left only below width 700: 699 at x 0 goes to x -200,
    // while 700 stays at 0. Closing moves it 200 to the right for 699 and wider here, but width
    // 500 keeps its x.
    const FrameCase cases[] = {
        {{500, 100, 400, 700}, {300, 100, 800, 700}, {500, 100, 400, 700}},
        {{300, 100, 800, 700}, {300, 100, 800, 700}, {500, 100, 400, 700}},
        {{0, 0, 699, 700}, {-200, 0, 800, 700}, {200, 0, 400, 700}},
        {{0, 0, 700, 700}, {0, 0, 800, 700}, {200, 0, 400, 700}},
        {{0, 0, 500, 700}, {-200, 0, 800, 700}, {0, 0, 400, 700}},
    };
    for (const FrameCase &c : cases) {
        EXPECT_EQ(AcknowledgementsWindow::openedFrame(c.frame), c.opened);
        EXPECT_EQ(AcknowledgementsWindow::closedFrame(c.frame), c.closed);
    }
}

TEST(Acknowledgements, OneWindowWhoseLicenceToggleResizesItOnTheClock)
{
    AcknowledgementsWindow::close(); // nothing to close: nothing happens
    ManualClock clock;
    AcknowledgementsWindow *window = AcknowledgementsWindow::show(clock);
    EXPECT_EQ(AcknowledgementsWindow::show(clock), window);
    int windows = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows += w->objectName() == "AcknowledgementsWindow";
    EXPECT_EQ(windows, 1);
    ASSERT_GE(window->acknowledgements().size(), 2u);

    window->setGeometry(500, 100, 400, 700);
    const Ack a = window->acknowledgements()[0], b = window->acknowledgements()[1];
    window->toggleLicense(a);
    EXPECT_EQ(window->geometry().x(), 300);
    EXPECT_EQ(window->geometry().width(), 800);
    EXPECT_EQ(window->shownLicense(), *a.license);
    window->toggleLicense(b);
    EXPECT_EQ(window->geometry().width(), 800) << "from one licence to another the width stays";
    EXPECT_EQ(window->shownLicense(), *b.license);
    // Toggling the licence already shown closes it. The state flips at once, but the frame keeps
    // its width until 0.4 s have passed, here 0.39 + 0.01.
    window->toggleLicense(b);
    EXPECT_FALSE(window->currentOpen());
    clock.advance(0.39);
    EXPECT_EQ(window->geometry().width(), 800);
    clock.advance(0.01);
    EXPECT_EQ(window->geometry().x(), 500);
    EXPECT_EQ(window->geometry().width(), 400);

    QPointer<AcknowledgementsWindow> gone(window);
    AcknowledgementsWindow::close();
    test::drainEvents();
    // Deferred deletions can stay queued through ordinary event processing, so they are sent
    // explicitly before the QPointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
}

} // namespace
