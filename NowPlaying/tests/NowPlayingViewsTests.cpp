// The notch and classic now-playing views on a model fed by fake players,
// with time on the manual clock: what they show, what clicks do, and the
// pictures in docs/screenshots/now-playing.
#include "Loggable/tests/MemoryLogSink.h"
#include "NowPlaying/Views/NowPlayingNotchButtonsView.h"
#include "NowPlaying/Views/NowPlayingNotchView.h"
#include "NowPlaying/Views/NowPlayingSymbols.h"
#include "NowPlaying/Views/NowPlayingView.h"
#include "NowPlaying/tests/ViewSurroundings.h"

#include "Helpers/OffscreenRender.h"
#include "OrvaneCore/NotificationNames.h"
#include "Platform/NotificationCenter/NotificationCenter.h"
#include "TestSupport/EnvironmentScope.h"
#include "ZaverAzo/NotchEnvironment.h"
#include "ZaverAzo/NotchSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <set>

using namespace orvane;

namespace {
// Makes an item 70 s into a 200 s track, with that position fixed at the surroundings' start time.
// The title carries "(Live)" and "[Remastered]" so that the setting which hides title extras has
// something to remove and the row's width really changes. Without artwork the image stays nullopt,
// and without a client there is no app to open.
NowPlayingItem track(qint64 id, bool playing, bool withArtwork = true, std::optional<NowPlayingClient> client = {})
{
    std::optional<MediaImage> image;
    if (withArtwork) {
        // A cover with a colour gradient, so the glow and the rounding show.
        QImage cover(300, 300, QImage::Format_ARGB32);
        QPainter p(&cover);
        QLinearGradient g(0, 0, 300, 300);
        g.setColorAt(0, QColor(230, 90, 60));
        g.setColorAt(1, QColor(60, 80, 200));
        p.fillRect(cover.rect(), g);
        p.setPen(QPen(Qt::white, 12));
        p.drawEllipse(QPointF(150, 150), 80, 80);
        // The painter finishes here, before the cover is handed on, so the picture is complete and
        // no longer being painted on when MediaImage receives it.
        p.end();
        image = MediaImage(cover);
    }
    NowPlayingItem i = NowPlayingItem::make(id, playing, image);
    i.title = QString("Night Drive (Live) [Remastered]");
    i.artist = QString("The Example Band");
    i.elapsedTime = 70;
    i.duration = 200;
    i.timestamp = ViewSurroundings::start();
    i.client = std::move(client);
    return i;
}

// Sends press and release straight to the widget, so both handlers have run when this returns and
// no shown window is needed. The release carries NoButton as its button state because Qt reports
// the state after the event.
void click(QWidget &view, const QPointF &at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, view.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &release);
}

// A move with no button held, which the views take as the pointer hovering. A held button would
// make it a drag instead.
void move(QWidget &view, const QPointF &at)
{
    QMouseEvent e(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &e);
}

class NowPlayingViewsTest : public ::testing::Test, public ViewSurroundings {
protected:
    // The sink is shared by the whole process. The log member already exists here, because default
    // member initialisers run before the constructor's body.
    NowPlayingViewsTest() { Logger::setSink(log); }
    // Takes the sink out again so that a later test does not write into this test's log.
    ~NowPlayingViewsTest() override { Logger::setSink(nullptr); }

    // An item from a player, delivered as a change (a player's first
    // element is its state when the model starts following it).
    void play(FakePlayer &player, std::optional<NowPlayingItem> item)
    {
        // insert reports true the first time a player is seen, and then an empty element goes out
        // ahead of the item. For example, the first play(spotify, a) sends nullopt and a, the
        // second play(spotify, b) sends b alone. Without the empty element the model would take a
        // as the state it found, not as a change.
        if (started.insert(&player).second)
            player.send(std::nullopt);
        player.send(std::move(item));
        // Queued deliveries come first, then the work that is due on the manual clock. Time itself
        // stands still, so a test can look at the very first instant after a change.
        QCoreApplication::processEvents();
        clock.clock.runDue();
    }

    std::shared_ptr<MemoryLogSink> log = std::make_shared<MemoryLogSink>();
    // Players are told apart by address. The set starts empty with each test's fixture, as the
    // players do.
    std::set<FakePlayer *> started;
};
} // namespace

// ---- Buttons ----

TEST_F(NowPlayingViewsTest, ButtonsCommandTheActivePlayerAndSeekFifteenSecondsWithALogLine)
{
    // No view is needed: press is static and works on whatever model it is handed.
    NowPlayingModel model(1, true, services());
    using B = NotchThemeButton;
    NowPlayingNotchButtonsView::press(model, B::playPause);
    EXPECT_EQ(spotify.handler->commands, QStringList{"playPause"}) << "the last player to start is the active one";
    NowPlayingNotchButtonsView::press(model, B::rewind15);
    EXPECT_EQ(spotify.handler->commands.size(), 1) << "no position, no seek";
    // Reads the log anew at each call, so the same lambda serves before and after the seeks. The
    // category filter keeps out lines that other parts write to the shared sink.
    const auto seekLines = [this] {
        QStringList lines;
        for (const LogEntry &e : log->entries())
            if (e.category == "NowPlayingNotchButtonsViewSubSystem")
                lines << e.message;
        return lines;
    };
    EXPECT_TRUE(seekLines().empty()) << "and no log line";

    // Paused at 10 s, so the position cannot drift while the buttons are pressed.
    NowPlayingItem paused = track(1, false);
    paused.elapsedTime = 10;
    play(music, paused);
    // Both seeks start from 10, since the fake player records the command without moving: 10 - 15
    // = -5 and 10 + 15 = 25. The loop's order is also the order expected in the recorded commands.
    for (B b : {B::rewind15, B::forward15, B::previous, B::playPause, B::next})
        NowPlayingNotchButtonsView::press(model, b);
    EXPECT_EQ(music.handler->commands, (QStringList{"setTime -5", "setTime 25", "previousTrack", "playPause", "nextTrack"}))
        << "the last active source's player; the seek is not bounded here";
    // Five buttons were pressed but two lines are expected, because the other three commands write
    // nothing in this category. The seconds appear with six decimals.
    EXPECT_EQ(seekLines(), (QStringList{"Setting time to -5.000000", "Setting time to 25.000000"}));
}

TEST_F(NowPlayingViewsTest, TheButtonRowFollowsTheSettingAndTakesClicksOnItsFrames)
{
    NowPlayingModel model(1, true, services());
    NowPlayingNotchButtonsView buttons(model);
    EXPECT_EQ(buttons.sizeHint(), QSize(30, 16)) << "play/pause only by default";
    // 31 has its five lowest bits set, which turns on the five buttons. Their places add up to the
    // new width: play/pause starts at 19 + 14 = 33 and ends at 63, the next button ends at 63 + 14
    // = 77, and 77 + 3 + 16 = 96.
    Keys::nowPlayingNotchThemeButtons().set(NotchThemeButton(31));
    EXPECT_EQ(buttons.sizeHint(), QSize(96, 16));
    // No layout manages this widget, so the test gives it the size its frames are meant for before
    // clicking at fixed points.
    buttons.resize(buttons.sizeHint());
    click(buttons, {8, 8}); // rewind
    click(buttons, {48, 8}); // play/pause: 19 + 14 = 33 … 63
    click(buttons, {90, 8}); // forward: 77 + 3 … 96
    EXPECT_EQ(spotify.handler->commands, (QStringList{"playPause"})) << "no position: the seeks do nothing";
}

// ---- Notch view ----

TEST_F(NowPlayingViewsTest, NotchViewOpensForANewTrackDrawsTheRowAndClosesAfterTheHideDelay)
{
    NowPlayingNotchView view(1, parts());
    HUDEnvironment env;
    // A notch of no width and 12 points of height, so the height is the part that matters to the
    // layout.
    env.notchSize = QSizeF(0, 12);
    view.setEnvironment(env);
    view.model();
    EXPECT_FALSE(view.windowVisibility().visible);
    EXPECT_EQ(view.rowLayout().content, NotchNowPlaying::Content::nothing);

    play(spotify, track(1, true, true, NowPlayingClient("org.example.Player")));
    EXPECT_TRUE(view.windowVisibility().visible);
    EXPECT_EQ(view.windowVisibility().delay, seconds(1));
    const NotchRowLayout row = view.rowLayout();
    EXPECT_EQ(row.content, NotchNowPlaying::Content::row);
    EXPECT_EQ(row.size.height(), 70);
    // The row is as wide as its text needs, and text width depends on the installed font, so the
    // width is checked against limits while the artwork and button sizes are exact.
    EXPECT_GE(row.size.width(), 160);
    EXPECT_EQ(row.artwork.size(), QSizeF(58, 58));
    EXPECT_GE(row.textColumn.width(), 86);
    EXPECT_LE(row.textColumn.width(), 200);
    EXPECT_EQ(row.buttons.size(), QSizeF(30, 16));
    EXPECT_FALSE(row.buttons.intersects(row.text)) << "the buttons' room keeps them off the text";
    EXPECT_EQ(view.model().nowPlaying()->id, 1);

    // 1.9 + 0.1 reaches the default delay of 2 s exactly, so the pair of checks pins the moment of
    // closing from both sides. play moved no time, so the delay counts from the item's arrival.
    clock.clock.advance(1.9);
    EXPECT_TRUE(view.windowVisibility().visible);
    clock.clock.advance(0.1);
    EXPECT_FALSE(view.windowVisibility().visible) << "the hide delay of 2 s";
}

TEST_F(NowPlayingViewsTest, NotchViewFixedWidthPlaceholderAndHideAction)
{
    NowPlayingNotchView view(1, parts());
    HUDEnvironment env;
    env.notchSize = QSizeF(0, 12);
    // Editing alone is enough to get the placeholder, since no player has sent an item yet.
    env.editModeKind = HUDKind::notch;
    view.setEnvironment(env);
    view.model();
    const NotchRowLayout placeholder = view.rowLayout();
    EXPECT_EQ(placeholder.content, NotchNowPlaying::Content::placeholder);
    EXPECT_GE(placeholder.size.width(), 160);
    EXPECT_GE(placeholder.placeholderText.top(), 12) << "below a notch-sized gap";

    // Leaves edit mode and fixes the width in one step. The environment is handed over as a whole,
    // so changing env has no effect until setEnvironment is called again.
    env.editModeKind.reset();
    env.notchWidth = 420;
    view.setEnvironment(env);
    play(spotify, track(1, true));
    const NotchRowLayout row = view.rowLayout();
    EXPECT_EQ(row.size.width(), 420);
    EXPECT_EQ(row.buttons.right(), row.textColumn.right()) << "the spacer pushes the buttons to the trailing edge";

    // With the hover set as well, the action has two things to clear. Clearing visibility alone
    // could leave the row held open by the pointer.
    view.model().setIsHovering(true);
    ASSERT_EQ(view.hideActions().size(), 1u);
    // Two separate calls have to compare equal. Plain std::function objects cannot be compared
    // with each other, so the list's elements must have an identity that survives from call to
    // call.
    EXPECT_EQ(view.hideActions(), view.hideActions()) << "one registered closure";
    view.hideActions()[0]();
    EXPECT_FALSE(view.model().isHovering());
    EXPECT_FALSE(view.model().visible());
    EXPECT_FALSE(view.windowVisibility().visible);
}

TEST_F(NowPlayingViewsTest, ClickingTheArtworkHidesTheHUDAndOpensTheAppOnlyWithAClient)
{
    QTemporaryDir data;
    test::EnvironmentScope dataHome{"XDG_DATA_HOME"};
    // Desktop entries are looked up in the applications folder below XDG_DATA_HOME, so the launch
    // depends on this temporary folder and not on what the machine has installed.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    QDir(data.path()).mkpath("applications");
    // The base name of the file is the client id used below, which is how a desktop entry is
    // matched to an app.
    QFile entry(data.path() + "/applications/org.example.Player.desktop");
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Player\nExec=true\n");
    // Closed before anything looks it up, so the buffered text is on disk by then.
    entry.close();

    NowPlayingNotchView view(1, parts());
    HUDEnvironment env;
    env.notchSize = QSizeF(0, 12);
    view.setEnvironment(env);
    view.model();
    play(spotify, track(1, true, true, std::nullopt));
    // Sized after the item has come in, because the row that is clicked exists only while
    // something is shown.
    view.resize(view.sizeHint());
    click(view, view.rowLayout().artwork.center());
    EXPECT_FALSE(view.model().visible()) << "hidden even without a client";
    EXPECT_TRUE(workspace.launches().empty());
    // The press state must not outlive the click, even when the click has hidden the row under the
    // pointer.
    EXPECT_FALSE(view.artworkIsPressed());

    // A new id makes this a new track, which opens the HUD again after the click above has hidden
    // it.
    play(spotify, track(2, true, true, NowPlayingClient("org.example.Player")));
    ASSERT_TRUE(view.model().visible());
    click(view, view.rowLayout().artwork.center());
    EXPECT_FALSE(view.model().visible());
    ASSERT_EQ(workspace.launches().size(), 1u);
    // Compared by its ending, since the folder in front of the name is different on each run.
    EXPECT_TRUE(workspace.launches()[0].desktopEntry.endsWith("org.example.Player.desktop"));
}

TEST_F(NowPlayingViewsTest, AClickOnTheActiveNotchHidesAShownHUDAndRevealsAHiddenOne)
{
    // The screen is 800 points high and its y axis points up, so the strip left of the notch
    // covers y from 800 - 32 = 768 to 800, and x from 0 to 400. A click at x = 300 falls in that
    // strip, one at x = 500 lies past its end.
    ScreenInfo notched = FakeScreenProvider::makeScreen(1, QRectF(0, 0, 1000, 800), true);
    notched.auxiliaryTopLeftArea = QRectF(0, 768, 400, 32);
    screens.setScreens({notched});
    int stops = 0;
    NowPlayingNotchView view(1, parts());
    HUDEnvironment env;
    // Counts how often the view ends the notch's own hover. The counter is declared before the
    // view, so the reference stays valid as long as the view can call it.
    env.stopNotchHover = [&stops] { ++stops; };
    view.setEnvironment(env);
    view.model();
    play(spotify, track(1, true));
    ASSERT_TRUE(view.model().visible());
    view.model().setIsHovering(true);

    // The flag tells whether the click came from one of our own windows. The point is in the strip
    // beside the notch, so nothing changes and the stop counter stays at 0.
    view.handleClick({300, 780}, true);
    EXPECT_TRUE(view.model().visible()) << "left of the notch";
    view.handleClick({500, 780}, true);
    EXPECT_FALSE(view.model().visible());
    EXPECT_FALSE(view.model().isHovering()) << "a click from our own window clears the hover";
    // One stop after two clicks: the click beside the notch did not count, the one inside it did.
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(log->contains("Clicked inside notch"));

    // This setting would normally hold the HUD back, so the next click shows that a reveal is not
    // bound by it.
    Keys::nowPlayingShowWhenKeyWindowActive().set(false);
    // y = 800 is the upper edge of the screen, where the pointer ends up when pushed all the way,
    // and it still counts as inside the notch.
    view.handleClick({500, 800}, false);
    EXPECT_TRUE(view.model().visible()) << "revealed, forced past the frontmost-app rule";
    clock.clock.advance(2);
    EXPECT_FALSE(view.model().visible()) << "for the hide delay";

    screens.setMain(std::nullopt);
    view.handleClick({500, 780}, false);
    EXPECT_FALSE(view.model().visible()) << "no active notched screen: ignored";
}

// ---- A view model of our own ----

namespace {
// What a view reads, set by hand, and the commands it sends, as the
// players' recording handler writes them.
class HandSetViewModel final : public NowPlayingViewModel {
public:
    bool visible() const override { return m_visible; }
    void setVisible(bool visible) override { set(m_visible, visible); }
    bool showNowPlayingExpanded() const override { return m_expanded; }
    void setShowNowPlayingExpanded(bool expanded) override { set(m_expanded, expanded); }
    // False without an item, so callers need not test for one first.
    bool isPlaying() const override { return m_item && m_item->isPlaying; }
    const std::optional<NowPlayingItem> &nowPlaying() const override { return m_item; }
    void setNowPlaying(std::optional<NowPlayingItem> item) override { set(m_item, std::move(item)); }
    bool isHovering() const override { return m_hovering; }
    void setIsHovering(bool hovering) override { set(m_hovering, hovering); }
    std::optional<double> elapsedTime() const override { return elapsed; }
    double progress() const override { return 0; }
    // Comes from the recording handler and not from elapsed below, so the two can differ when a
    // test sets just one of them.
    std::optional<double> activePlayerPosition() const override { return handler.playerPosition(); }
    void sendToActivePlayer(const PlayerCommand &command) override { handler.send(command); }
    // A seek becomes the same setTime command that a player would get, so tests can compare
    // buttons and seeks in one list, as in "setTime 25".
    void seek(double seconds) override { handler.send(PlayerCommand::setTime(seconds)); }
    // There is no timer behind this: a positive duration shows until somebody hides it again, and
    // zero or less hides at once.
    void show(Duration duration) override { setVisible(duration > Duration::zero()); }
    void reveal(Duration duration, bool, bool) override { show(duration); }

    // Written directly by tests, so a change here does not emit changed(). Whoever needs a repaint
    // has to change something through a setter.
    std::optional<double> elapsed;
    RecordingMusicHandler handler;

private:
    // Emits after the field has its new value, so a listener that reads the model back sees the
    // new state. It emits for an equal value too. Both arguments must agree on T, which is why the
    // optional item is passed on as it is.
    template <typename T>
    void set(T &field, T value)
    {
        field = std::move(value);
        emit changed();
    }

    bool m_visible = false;
    bool m_expanded = false;
    bool m_hovering = false;
    std::optional<NowPlayingItem> m_item;
};
} // namespace

TEST_F(NowPlayingViewsTest, AViewDrawsTheModelItIsGivenAndItsButtonsCommandThatModel)
{
    HandSetViewModel *model = nullptr;
    NowPlayingViewParts viewParts = parts();
    // Runs while the view is being constructed, which is why the model pointer can be checked
    // right after it. Ownership goes to the caller with the returned pointer, and the raw pointer
    // kept here is good for as long as the view holds its model.
    viewParts.model = [&model](DisplayID, bool isNotch) {
        EXPECT_TRUE(isNotch);
        auto made = std::make_unique<HandSetViewModel>();
        model = made.get();
        return made;
    };
    NowPlayingNotchView view(1, viewParts);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(&view.model(), model);
    HUDEnvironment env;
    env.notchSize = QSizeF(0, 12);
    view.setEnvironment(env);
    EXPECT_FALSE(view.windowVisibility().visible);

    // The item alone does not open this model, since it has no rules of its own, so visibility is
    // set as a separate step.
    model->setNowPlaying(track(1, true));
    model->setVisible(true);
    EXPECT_TRUE(view.windowVisibility().visible);
    EXPECT_EQ(view.rowLayout().content, NotchNowPlaying::Content::row);

    using B = NotchThemeButton;
    NowPlayingNotchButtonsView::press(*model, B::rewind15);
    EXPECT_TRUE(model->handler.commands.isEmpty()) << "no position, no seek";
    // Seeks are recorded without moving the position, so both start from 40: 40 - 15 = 25 and 40 +
    // 15 = 55.
    model->elapsed = 40;
    for (B b : {B::playPause, B::rewind15, B::forward15, B::next})
        NowPlayingNotchButtonsView::press(*model, b);
    EXPECT_EQ(model->handler.commands, (QStringList{"playPause", "setTime 25", "setTime 55", "nextTrack"}));

    model->setVisible(false);
    EXPECT_FALSE(view.windowVisibility().visible);
}

// ---- Classic view ----

class ClassicViewTest : public NowPlayingViewsTest {
protected:
    ClassicViewTest()
    {
        // The view stands for a whole 1920 by 1080 screen, and the panel is placed inside it. The
        // positions expected below follow from this size, such as a centre at 1920 / 2 = 960.
        view.resize(1920, 1080);
        view.model();
    }
    // Built after the base fixture, so parts() already has its players, screens and clock, and
    // before the constructor's body, which uses it.
    NowPlayingView view{1, parts()};
};

TEST_F(ClassicViewTest, ATapExpandsTheCloseButtonHidesAndHoverIsRefusedForASecond)
{
    play(spotify, track(1, true));
    ASSERT_TRUE(view.shouldShow());
    ClassicPanelLayout compact = view.panelLayout();
    EXPECT_EQ(compact.panel.top(), 16) << "at the top, below the default padding";
    EXPECT_NEAR(compact.panel.center().x(), 960, 0.5);
    // The panel keeps 16 points of margin on each side, so 2 × 16 = 32 is added before comparing
    // with the limits for the whole window.
    EXPECT_LE(compact.panel.width() + 32, 500);
    EXPECT_LE(compact.panel.height() + 32, 110);
    EXPECT_EQ(compact.cornerRadius, 20);
    EXPECT_TRUE(compact.closeButton.isEmpty()) << "only while hovering";

    // The close button has a place in the layout only while the pointer is over the compact panel,
    // so the layout must be read again after this move.
    move(view, compact.panel.center());
    EXPECT_TRUE(view.hovering());
    compact = view.panelLayout();
    // The 20-point button begins 5 points above and left of the panel's corner, so it reaches into
    // the margin around the panel.
    EXPECT_EQ(compact.closeButton, QRectF(compact.panel.topLeft() - QPointF(5, 5), QSizeF(20, 20)));

    click(view, compact.panel.center());
    EXPECT_TRUE(view.model().showNowPlayingExpanded());
    const ClassicPanelLayout expanded = view.panelLayout();
    EXPECT_TRUE(expanded.closeButton.isEmpty()) << "never on the expanded panel";
    EXPECT_LE(expanded.panel.width() + 32, 375);
    EXPECT_GT(expanded.cell.height(), compact.cell.height());
    EXPECT_TRUE(expanded.progress.isEmpty()) << "controls are off by default";
    Keys::nowPlayingShowControls().set(true);
    // The layout is worked out from the settings when asked for, so the new value shows without
    // processing events in between.
    EXPECT_EQ(view.panelLayout().progress.height(), 20);
    EXPECT_EQ(view.panelLayout().buttons.height(), 16);

    // The centre is asked for again because the expanded panel has another size than the compact
    // one clicked before.
    click(view, view.panelLayout().panel.center());
    EXPECT_FALSE(view.model().showNowPlayingExpanded());
    EXPECT_TRUE(view.panelLayout().progress.isEmpty()) << "controls only when expanded";

    clock.clock.advance(2); // the model's hide; the pointer keeps it up
    EXPECT_TRUE(view.shouldShow());
    // Read while the pointer still hovers and the panel is compact, the one state in which the
    // button's rectangle is not empty.
    const QRectF close = view.panelLayout().closeButton;
    click(view, close.center());
    EXPECT_FALSE(view.shouldShow());
    // No time has passed since the click on the close button. Without the refusal, the next small
    // movement of the pointer would bring back the panel that was just closed.
    move(view, compact.panel.center());
    EXPECT_FALSE(view.hovering()) << "within the second after hiding";
    EXPECT_FALSE(view.allowHover());
    EXPECT_FALSE(view.shouldShow());
    // Exactly one second after hiding, hover is allowed again, so the end of the wait belongs to
    // the allowed side.
    clock.clock.advance(1);
    EXPECT_TRUE(view.allowHover());
    move(view, compact.panel.center());
    EXPECT_FALSE(view.shouldShow()) << "the panel is gone; the pointer where it was does not bring it back";
}

TEST_F(ClassicViewTest, FixedWidthShapeAndPosition)
{
    play(spotify, track(1, true));
    Keys::nowPlayingConstantWidth().set(300);
    EXPECT_EQ(view.panelLayout().panel.width(), 300 + 10 + 20) << "the fixed width plus the paddings";
    Keys::nowPlayingShape().set(NowPlayingShape::rounded);
    // Rounded gives the compact panel a radius of 80 in place of 20. Two lines on, the expanded
    // panel is back at 20 although the setting is unchanged.
    EXPECT_EQ(view.panelLayout().cornerRadius, 80);
    view.model().setShowNowPlayingExpanded(true);
    EXPECT_EQ(view.panelLayout().cornerRadius, 20);
    EXPECT_NE(view.panelLayout().panel.width(), 330) << "expanding ignores the fixed width";
    view.model().setShowNowPlayingExpanded(false);

    Keys::nowPlayingDisplayPosition().set(Alignment::bottomTrailing());
    const ClassicPanelLayout corner = view.panelLayout();
    // These can be exact because right() and bottom() of a QRectF are position plus size. An
    // integer QRect would give one less.
    EXPECT_EQ(corner.panel.right(), 1920 - 16);
    EXPECT_EQ(corner.panel.bottom(), 1080 - 16);
    // A corner position leaves neither axis to be ignored, while the centred top position sets the
    // first of the two flags.
    EXPECT_EQ(view.ignoreAxis().axis, AxisSet{});
    Keys::nowPlayingDisplayPosition().set(Alignment::top());
    EXPECT_EQ(view.ignoreAxis().axis, (AxisSet{true, false}));

    // contentSize follows the panel as it moves, whereas panelLayout already gives the place of
    // rest, so they agree only after the move. One second is enough for that and still inside the
    // 2 s hide delay.
    clock.clock.advance(1); // the panel has settled where it moved
    EXPECT_EQ(view.contentSize(), (view.panelLayout().panel.size() + QSizeF(32, 32)).toSize())
        << "the window places the panel with its margins";
}

// A player first names its track by the file, then by its tags: the panel
// asks its window for the room the longer text takes.
TEST_F(ClassicViewTest, LongerTextAsksTheWindowForMoreRoom)
{
    int asked = 0;
    QObject::connect(&view, &NowPlayingContentView::changed, [&] { ++asked; });
    NowPlayingItem first = track(1, true);
    // A short title and no artist give the narrow starting width. The id is the same in both
    // items, so the growth comes from the texts and not from a change of track.
    first.title = QString("one.mp3");
    first.artist.reset();
    play(spotify, first);
    const QSize before = view.contentSize();
    // The first item made the panel ask as well, so the count starts over here.
    asked = 0;
    play(spotify, track(1, true));
    EXPECT_GT(view.contentSize().width(), before.width());
    // A lower bound only, since one new item may be reported in several steps.
    EXPECT_GE(asked, 1);
}

// Without a compositing manager the margins and the panel's rounded corners
// are not drawn on (they would show black); the close button is.
TEST_F(ClassicViewTest, WithoutShadowsOnlyThePanelAndTheCloseButtonAreDrawnOn)
{
    play(spotify, track(1, true));
    const ClassicPanelLayout layout = view.panelLayout();
    // With a compositing manager the whole widget may be drawn on, shadows and margins included.
    EXPECT_EQ(view.drawnShape(true), QRegion(view.rect()));
    const QRegion plain = view.drawnShape(false);
    EXPECT_TRUE(plain.contains(layout.panel.center().toPoint()));
    EXPECT_FALSE(plain.contains(layout.panel.topLeft().toPoint())) << "a rounded corner";
    EXPECT_FALSE(plain.contains((layout.panel.topLeft() - QPointF(8, 8)).toPoint())) << "the margin";
    move(view, layout.panel.center());
    // The layout taken earlier has an empty close button, as there was no hover then, so it is
    // read afresh.
    const QRectF close = view.panelLayout().closeButton;
    ASSERT_FALSE(close.isEmpty());
    // The button starts 5 points outside the panel's corner, so one point further in is still 4
    // points outside the panel. The button's own part of the shape is what contains it.
    EXPECT_TRUE(view.drawnShape(false).contains(close.topLeft().toPoint() + QPoint(1, 1)));
}

TEST_F(ClassicViewTest, EditModeLockAndFocusFilter)
{
    EXPECT_FALSE(view.shouldShow());
    HUDEnvironment env;
    // Editing is set without any item, so the panel has to find its size from no text and no
    // cover.
    env.editModeKind = HUDKind::nowPlaying;
    view.setEnvironment(env);
    EXPECT_TRUE(view.shouldShow()) << "an empty panel while editing";
    EXPECT_FALSE(view.panelLayout().panel.isEmpty());

    env.editModeKind.reset();
    env.focusFilterAllowed = false;
    view.setEnvironment(env);
    play(spotify, track(1, true));
    EXPECT_FALSE(view.shouldShow());
    // The focus filter still says no in the same environment, so this shows that the lock screen
    // rule is asked ahead of it.
    env.systemIsLocked = true;
    view.setEnvironment(env);
    EXPECT_TRUE(view.shouldShow()) << "the lock screen shows a playing item";
}

TEST_F(ClassicViewTest, TheNotchHoverNotificationsShowThePanel)
{
    play(spotify, track(1, true));
    // The default hide delay passes with no pointer on the panel, so the model has hidden it
    // before the notifications begin.
    clock.clock.advance(2);
    ASSERT_FALSE(view.shouldShow());
    NotificationCenter::defaultCenter().post(NotchNotification::mouseInside);
    // The event loop runs after each post, so that a delivery which was queued has arrived before
    // the view is asked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.shouldShow());
    NotificationCenter::defaultCenter().post(NotchNotification::mouseOutside);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.shouldShow());

    // The notification is the same as the one above that showed the panel, so the setting alone
    // makes the difference.
    Keys::notchShowOnHover().set(false);
    NotificationCenter::defaultCenter().post(NotchNotification::mouseInside);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.shouldShow());
}

TEST_F(ClassicViewTest, TheGlowIsBlurredOncePerTrackAndTicksRepaintAKeptPicture)
{
    Keys::nowPlayingUseArtworkAccentColor().set(BlurMode::accentColor);
    play(spotify, track(1, true));
    // One second lets the panel's arrival settle, so renders counted from here on are not frames
    // of that motion.
    clock.clock.advance(1); // the panel has come in
    renderOffscreen(view, view.size(), 2);
    const int frames = view.keptFrame().renders();
    EXPECT_EQ(view.items().artwork().glowRenders(), 1);

    // A new snapshot of the same track with another picture: nothing is taken.
    NowPlayingItem again = track(1, true);
    // Another position makes this a real new snapshot, one that the model cannot drop as equal to
    // the last.
    again.elapsedTime = 80;
    QImage other(10, 10, QImage::Format_ARGB32);
    other.fill(Qt::green);
    again.artwork = MediaImageWrapper::holding(MediaImage(other));
    play(spotify, again);
    renderOffscreen(view, view.size(), 2);
    EXPECT_EQ(view.items().artwork().glowRenders(), 1);
    // set reports whether it took anything. The id decides here and not the pixels, so a player
    // that sends its cover again does not cost another blur.
    EXPECT_FALSE(view.items().artwork().set(1, other, std::nullopt, false)) << "same track, client and state";

    // A new id makes the artwork be taken, and the second blur follows with the next painting.
    play(spotify, track(2, true));
    clock.clock.advance(1);
    renderOffscreen(view, view.size(), 2);
    EXPECT_EQ(view.items().artwork().glowRenders(), 2) << "a new track";
    EXPECT_GT(view.keptFrame().renders(), frames);
}

// ---- Motion ----

namespace {
// Where a transition stands partway: faded, scaled between its far end and
// 1, and blurred below its far end when it blurs at all.
void expectPartway(const TransitionEffect &now, const TransitionEffect &far)
{
    EXPECT_GT(now.opacity, 0.0);
    EXPECT_LT(now.opacity, 1.0);
    // min and max let one helper serve effects that start smaller than 1 and ones that start
    // larger: a far scale of 0.8 allows 0.8 to 1, one of 1.2 allows 1 to 1.2. The far scale must
    // differ from 1, or no value could lie between.
    EXPECT_GT(now.scale, std::min(far.scale, 1.0));
    EXPECT_LT(now.scale, std::max(far.scale, 1.0));
    if (far.blur > 0) {
        EXPECT_GT(now.blur, 0.0);
        EXPECT_LT(now.blur, far.blur);
    }
}

// Looks at alpha alone, so a pixel with colour but no opacity counts as blank. It stops at the
// first visible pixel, and an image without pixels is blank.
bool isBlank(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}
} // namespace

TEST_F(NowPlayingViewsTest, PlayAndPauseSwapFadedAndScaledOnASpringAndComeToRestAsAFreshButton)
{
    NowPlayingModel model(1, true, services());
    // The manual clock drives the button's animation, so a moment partway can be looked at and the
    // frames can be counted.
    NowPlayingNotchButtonsView buttons(model, nullptr, clock.clock);
    buttons.resize(30, 16);
    play(spotify, track(1, true));
    // The swap to the pause symbol comes to rest first, so the next change starts from a single
    // symbol.
    clock.clock.advance(2);
    ASSERT_EQ(buttons.playPauseSwap().symbol(), NowPlayingSymbol::pause);
    const int framesBefore = buttons.frames().frames();

    play(spotify, track(1, false));
    clock.clock.advance(0.1);
    // The leaving symbol comes first in the list and the entering one after it. Each stays
    // strictly between its ends at this moment.
    const auto layers = buttons.playPauseSwap().layers(clock.clock.now());
    ASSERT_EQ(layers.size(), 2u) << "the old symbol leaves as the new one enters";
    EXPECT_EQ(layers[0].symbol, NowPlayingSymbol::pause);
    EXPECT_EQ(layers[1].symbol, NowPlayingSymbol::play);
    for (const auto &layer : layers) {
        EXPECT_GT(layer.opacity, 0.0) << layer.symbol.toStdString();
        EXPECT_LT(layer.opacity, 1.0) << layer.symbol.toStdString();
        EXPECT_GT(layer.scale, 0.5) << layer.symbol.toStdString();
        EXPECT_LT(layer.scale, 1.0) << layer.symbol.toStdString();
    }
    EXPECT_TRUE(buttons.frames().isRunning());
    // Kept to show further down that the motion really reached the pixels and not just the
    // numbers.
    const QImage partway = renderOffscreen(buttons, buttons.size(), 2);

    clock.clock.advance(2);
    EXPECT_FALSE(buttons.frames().isRunning()) << "nothing moves, nothing is scheduled";
    const auto rest = buttons.playPauseSwap().layers(clock.clock.now());
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].opacity, 1.0);
    EXPECT_EQ(rest[0].scale, 1.0);
    // The clock moved 0.1 + 2 = 2.1 s in all. Frames for the full time would be about 126, so the
    // upper limit of 122 asks that the driver stops early, and the lower one asks for at least a
    // third of a second of motion.
    const int frames = buttons.frames().frames() - framesBefore;
    EXPECT_GE(frames, 20) << "a frame each sixtieth of a second while it moves";
    EXPECT_LE(frames, 2.0 * 60 + 2);

    // Built when the player is already paused, so it has no swap behind it and shows what the play
    // symbol looks like without any animation.
    NowPlayingNotchButtonsView fresh(model, nullptr, clock.clock);
    fresh.resize(buttons.size());
    const QImage freshPicture = renderOffscreen(fresh, fresh.size(), 2);
    EXPECT_EQ(renderOffscreen(buttons, buttons.size(), 2), freshPicture) << "at rest, the picture without animation";
    EXPECT_NE(partway, freshPicture);

    const int idle = buttons.frames().frames();
    clock.clock.advance(10);
    EXPECT_EQ(buttons.frames().frames(), idle) << "no wake-ups at rest";
}

TEST_F(NowPlayingViewsTest, TheNotchRowComesAndGoesFadedBlurredAndScaledAndTheArtworkSpringsWhenHeld)
{
    NowPlayingNotchView view(1, parts());
    HUDEnvironment env;
    env.notchSize = QSizeF(0, 12);
    view.setEnvironment(env);
    view.model();
    // The test moves the clock by several seconds, and the default delay of 2 s would hide the row
    // in the middle of it.
    Keys::nowPlayingHideDelay().set(60);
    const TransitionEffect far = NowPlayingMotion::rowTransition().insertion;
    EXPECT_EQ(far, (TransitionEffect{.opacity = 0, .scale = 0.8, .blur = 10, .offset = {}, .moveEdge = {}}));

    // Paused, so the progress bar stands still between the pictures.
    play(spotify, track(1, false, true, NowPlayingClient("org.example.Player")));
    view.model().setVisible(true);
    // Sized after the row has become visible, as the size hint depends on what is shown.
    view.resize(view.sizeHint());
    clock.clock.advance(0.08);
    ASSERT_TRUE(view.presence().isAnimating(clock.clock.now()));
    expectPartway(view.presence().effect(clock.clock.now()), far);
    const QWidget *buttons = view.findChild<NowPlayingNotchButtonsView *>();
    ASSERT_TRUE(buttons);
    EXPECT_TRUE(buttons->isHidden()) << "drawn into the row while it comes";
    // Each of the next two renderings comes at a new moment of the animation, so neither can reuse
    // the kept picture and the count goes up by two.
    const int renders = view.keptFrame().renders();
    renderOffscreen(view, view.size(), 1);
    clock.clock.advance(FrameDriver::interval);
    renderOffscreen(view, view.size(), 1);
    EXPECT_EQ(view.keptFrame().renders(), renders + 2) << "one picture per frame while it moves";

    clock.clock.advance(1.2);
    EXPECT_TRUE(view.presence().effect(clock.clock.now()).isIdentity());
    EXPECT_FALSE(view.frames().isRunning());
    // Once the row stands still the real child widget takes over again, since a picture of buttons
    // cannot be clicked.
    EXPECT_FALSE(buttons->isHidden());
    const QImage shown = renderOffscreen(view, view.size(), 1);
    renderOffscreen(view, view.size(), 1);
    // Counted after the row has been drawn at rest, so the kept picture is in place and a further
    // rendering should add nothing.
    const int idleRenders = view.keptFrame().renders();
    const int idleFrames = view.frames().frames();
    clock.clock.advance(0.5);
    renderOffscreen(view, view.size(), 1);
    EXPECT_EQ(view.keptFrame().renders(), idleRenders) << "nothing moves: the kept picture";
    EXPECT_EQ(view.frames().frames(), idleFrames);

    // Held down, the artwork shrinks to 0.8 on its spring and comes back.
    const QPointF art = view.rowLayout().artwork.center();
    // Press and release are sent apart here, unlike in click(), because the time in between is
    // what is looked at.
    QMouseEvent press(QEvent::MouseButtonPress, art, view.mapToGlobal(art), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &press);
    clock.clock.advance(0.04);
    EXPECT_GT(view.artworkScale(), 0.8);
    EXPECT_LT(view.artworkScale(), 1.0);
    clock.clock.advance(1);
    // Compared without tolerance: after a second the spring has landed on its end value and is not
    // merely close to it.
    EXPECT_EQ(view.artworkScale(), 0.8);
    // Released at (-5, -5), outside the view, so the artwork springs back without the press
    // counting as a click.
    QMouseEvent away(QEvent::MouseButtonRelease, QPointF(-5, -5), view.mapToGlobal(QPointF(-5, -5)), Qt::LeftButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &away);
    clock.clock.advance(1);
    EXPECT_EQ(view.artworkScale(), 1.0);
    EXPECT_TRUE(view.model().visible()) << "released outside: no click";
    EXPECT_EQ(renderOffscreen(view, view.size(), 1), shown) << "back at rest, the same picture";

    // Hidden, the last row stays drawn while it leaves, then nothing.
    view.model().setVisible(false);
    // The wish to show ends at once, while the presence goes on until the leaving animation has
    // run out. Drawing goes by the presence.
    ASSERT_FALSE(view.shouldShow());
    clock.clock.advance(0.08);
    expectPartway(view.presence().effect(clock.clock.now()), far);
    EXPECT_FALSE(isBlank(renderOffscreen(view, view.size(), 1)));
    clock.clock.advance(1.2);
    EXPECT_FALSE(view.presence().isShown(clock.clock.now()));
    EXPECT_TRUE(isBlank(renderOffscreen(view, view.size(), 1)));
    EXPECT_FALSE(view.frames().isRunning());
}

namespace {
// A paused item (the progress bar stands still between pictures) with other texts.
NowPlayingItem retitled(qint64 id, const QString &title, const QString &artist)
{
    NowPlayingItem item = track(id, false);
    item.title = title;
    item.artist = artist;
    return item;
}

// A notch view below a 12-point notch (fixedWidth: the row's width) that
// shows a paused track at rest, with a long hide delay.
class NotchRowTest : public NowPlayingViewsTest {
protected:
    // Brings the view to a known resting state. The environment and the delay are set before the
    // item arrives, so they hold from its first moment. The paused track is made visible by hand,
    // the size is taken once there is a row, and 3 s let the springs settle with 57 s of the hide
    // delay left.
    void showAtRest(std::optional<double> fixedWidth = {})
    {
        env.notchSize = QSizeF(0, 12);
        env.notchWidth = fixedWidth;
        view.setEnvironment(env);
        view.model();
        Keys::nowPlayingHideDelay().set(60);
        play(spotify, track(1, false));
        view.model().setVisible(true);
        view.resize(view.sizeHint());
        clock.clock.advance(3);
    }
    // Kept by the fixture so that a test can change one field, such as notchWidth, and hand over
    // the rest unchanged.
    HUDEnvironment env;
    NowPlayingNotchView view{1, parts()};
};
} // namespace

// The row's size moves on the spring of what changed it, as the size the
// notch grows around; a setting resizes it at once.
TEST_F(NotchRowTest, TheNotchRowsSizeMovesOnTheSpringOfWhatChangedItAndLandsOnItsRestingSize)
{
    showAtRest();
    // Collects the size at each changed signal, which is what a container listening to the view
    // would learn and when.
    std::vector<QSize> told;
    QObject::connect(&view, &NowPlayingContentView::changed, [&] { told.push_back(view.contentSize()); });

    struct Case {
        const char *name;
        std::function<void()> change;
        // Tells whether the change should move on a spring or resize at once.
        bool springs;
    };
    const Case cases[] = {
        {"title extras hidden (a setting)",
         [] {
             Keys::nowPlayingHideSongTitleExtras().set(true);
             QCoreApplication::processEvents();
         },
         false},
        {"a new track", [&] { play(spotify, retitled(2, "Song", "Someone")); }, true},
        {"a fixed width",
         [&] {
             env.notchWidth = 420;
             view.setEnvironment(env);
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // shownLayout is the row as it stands at this moment, rowLayout the one it is heading for.
        // At rest the two agree, and the checks below compare them while they do not.
        const QSizeF from = view.shownLayout().size;
        const int frames = view.frames().frames();
        told.clear();
        c.change();
        const QSizeF to = view.rowLayout().size;
        // A change that left the width alone would make the checks on motion pass or fail for
        // nothing, so the case stops here.
        ASSERT_NE(from.width(), to.width());
        if (!c.springs) {
            EXPECT_EQ(view.shownLayout().size, to);
            EXPECT_FALSE(view.sizeIsMoving());
            // Exactly one report and already with the final size, so the notch does not see any
            // step in between.
            EXPECT_EQ(told, std::vector<QSize>{to.toSize()});
            continue;
        }
        EXPECT_EQ(view.shownLayout().size, from) << "it starts where it was";
        clock.clock.advance(0.1);
        // The width goes from start to end by the spring's share of the way. From 200 to 420 with
        // a progress of 0.25, for example, it is 200 + 220 × 0.25 = 255.
        const double expected = from.width() + (to.width() - from.width()) * NowPlayingMotion::rowSpring().progress(0.1);
        EXPECT_NEAR(view.shownLayout().size.width(), expected, 1e-6);
        EXPECT_NE(view.contentSize(), from.toSize());
        EXPECT_NE(view.contentSize(), to.toSize());
        EXPECT_TRUE(view.sizeIsMoving()) << "the notch follows it as it is";
        // A tenth of a second holds about six intervals of a sixtieth, so more than three leaves
        // room for where the first frame falls.
        EXPECT_GT(view.frames().frames(), frames + 3) << "one frame per interval";
        EXPECT_GT(told.size(), 3u) << "the notch hears of each size";
        clock.clock.advance(2);
        EXPECT_EQ(view.shownLayout().size, to);
        EXPECT_EQ(view.shownLayout().textColumn, view.rowLayout().textColumn);
        // The last report must carry the final size, or the notch would stay around a size from
        // somewhere on the way.
        EXPECT_EQ(told.back(), to.toSize());
        EXPECT_FALSE(view.sizeIsMoving());
        EXPECT_FALSE(view.frames().isRunning());
        const int resting = view.frames().frames();
        clock.clock.advance(0.5);
        EXPECT_EQ(view.frames().frames(), resting) << "nothing scheduled at rest";
    }

    // A change on the way starts from where the size is.
    env.notchWidth = 300;
    view.setEnvironment(env);
    clock.clock.advance(0.1);
    const double partway = view.shownLayout().size.width();
    // The row was at 420 and is on its way to 300, so after 0.1 s it has to lie between them.
    EXPECT_GT(partway, 300);
    EXPECT_LT(partway, 420);
    env.notchWidth = 500;
    view.setEnvironment(env);
    // Turning towards 500 while still shrinking must not jump: the new move begins at the width
    // that is drawn. The check after 0.05 s then finds it growing.
    EXPECT_EQ(view.shownLayout().size.width(), partway);
    clock.clock.advance(0.05);
    EXPECT_GT(view.shownLayout().size.width(), partway);
    clock.clock.advance(2);
    EXPECT_EQ(view.contentSize(), QSize(500, 70));
    EXPECT_FALSE(view.frames().isRunning());
}

// The notch closes around the row only once it has left: its size stays
// reported while it goes, then empty; a new item meanwhile brings it back
// from where it is.
TEST_F(NotchRowTest, TheLeavingRowKeepsItsSizeUntilItHasGoneAndANewItemTakesOverFromThere)
{
    showAtRest();
    const QSize shown = view.contentSize();
    ASSERT_FALSE(shown.isEmpty());
    std::vector<QSize> told;
    QObject::connect(&view, &NowPlayingContentView::changed, [&] { told.push_back(view.contentSize()); });

    view.model().setVisible(false);
    EXPECT_FALSE(view.windowVisibility().visible);
    // The row is no longer wanted, but the notch must not close around something that is still
    // being drawn.
    EXPECT_EQ(view.contentSize(), shown);
    clock.clock.advance(0.3);
    ASSERT_TRUE(view.presence().isShown(clock.clock.now()));
    EXPECT_EQ(view.contentSize(), shown) << "still leaving";
    // Frames may report a change while the row leaves, but the size they carry has to stay the
    // same. An empty list passes as well.
    EXPECT_TRUE(std::all_of(told.begin(), told.end(), [&](const QSize &s) { return s == shown; }));
    clock.clock.advance(1.5);
    EXPECT_FALSE(view.presence().isShown(clock.clock.now()));
    // An invalid size is how the view says that there is nothing to make room for.
    EXPECT_FALSE(view.contentSize().isValid());
    ASSERT_FALSE(told.empty());
    EXPECT_FALSE(told.back().isValid()) << "told once it has gone";
    EXPECT_FALSE(view.frames().isRunning());

    view.model().setVisible(true);
    clock.clock.advance(3);
    view.model().setVisible(false);
    // Stops a tenth of a second into the leaving, while the row is still partly there, so the new
    // item meets an unfinished animation.
    clock.clock.advance(0.1);
    play(spotify, retitled(2, "Song", "Someone"));
    ASSERT_TRUE(view.shouldShow());
    EXPECT_EQ(view.contentSize(), shown) << "from where it is";
    clock.clock.advance(3);
    EXPECT_EQ(view.contentSize(), view.rowLayout().size.toSize());
    EXPECT_NE(view.contentSize(), shown);
    // The first leaving had its end ahead of it when the new item came. Had that end still been
    // carried out, the last report would be an invalid size around a row that is shown.
    EXPECT_EQ(told.back(), view.contentSize()) << "the old leave's end empties nothing";
}

// A new title and artist fade in over the old ones, in the notch row and in
// the classic panel's text lines; at both ends the lines are drawn as at rest.
TEST_F(NotchRowTest, NewTextsFadeInOverTheOldOnesInTheNotchRowAndTheClassicLines)
{
    showAtRest(420); // the size stays, the texts alone change
    const QImage before = renderOffscreen(view, view.size(), 1);

    // Both items have the same cover and the width is fixed, so any difference between the
    // pictures comes from the texts.
    play(spotify, retitled(2, "Another Song", "Someone Else"));
    EXPECT_TRUE(view.textLines().isAnimating(clock.clock.now()));
    EXPECT_EQ(renderOffscreen(view, view.size(), 1), before) << "the old texts, whole";
    clock.clock.advance(0.08);
    const QImage middle = renderOffscreen(view, view.size(), 1);
    EXPECT_NE(middle, before);
    clock.clock.advance(2);
    EXPECT_FALSE(view.frames().isRunning());
    const QImage after = renderOffscreen(view, view.size(), 1);
    EXPECT_NE(after, before);
    EXPECT_NE(after, middle);
    // Going back to the first track also tests the fade in the other direction, down to equal
    // pixels.
    play(spotify, track(1, false));
    clock.clock.advance(2);
    EXPECT_EQ(renderOffscreen(view, view.size(), 1), before) << "back at rest, the same picture";

    // The classic lines: the end is what a view that never faded draws.
    const auto picture = [](const NowPlayingItemsView &items) {
        // The background is transparent and nothing but the text is painted, so comparing two
        // pictures compares the lines alone.
        QImage image(320, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        items.paintText(p, QRectF(0, 0, 320, 60), Qt::white);
        return image;
    };
    NowPlayingItemsView items;
    // Set before the first update, so the fade started by the second one already runs on the
    // manual clock.
    items.setClock(&clock.clock);
    // The first texts have nothing to fade from and appear at once, which gives the starting
    // picture.
    items.update(false, false, track(1, false));
    const QImage old = picture(items);
    items.update(false, false, retitled(2, "Another Song", "Someone Else"));
    EXPECT_TRUE(items.isAnimating());
    EXPECT_EQ(picture(items), old);
    clock.clock.advance(0.08);
    EXPECT_NE(picture(items), old);
    clock.clock.advance(2);
    EXPECT_FALSE(items.isAnimating());
    NowPlayingItemsView fresh;
    fresh.update(false, false, retitled(2, "Another Song", "Someone Else"));
    EXPECT_EQ(picture(items), picture(fresh));

    // Texts that change again on the way: what shows most fades out from
    // where it stands.
    for (const double at : {0.02, 0.15}) {
        TextLines lines;
        // Without a spring the lines are simply put in place, so the fade on the next line starts
        // from a text that is fully there.
        lines.set("One", "A", std::nullopt, Duration::zero());
        lines.set("Two", "B", NowPlayingMotion::textSpring(), Duration::zero());
        // The share of the new text at this moment. The old text shows with the remaining 1 - in.
        const double in = lines.progress(seconds(at));
        ASSERT_GT(in, 0.0);
        ASSERT_LT(in, 1.0);
        lines.set("Three", "C", NowPlayingMotion::textSpring(), seconds(at));
        // The text that shows more becomes the one fading out and keeps its opacity. With in at
        // 0.2, "One" still shows at 0.8 and goes on from there, so progress restarts at 0.2. With
        // in at 0.7, "Two" is the stronger, and progress restarts at 0.3.
        EXPECT_DOUBLE_EQ(1.0 - lines.progress(seconds(at)), std::max(in, 1.0 - in)) << at;
        EXPECT_TRUE(lines.isAnimating(seconds(at)));
    }
}

TEST_F(ClassicViewTest, ThePanelGrowsWithBlurTheCloseButtonGrowsAndPausingShrinksTheCellOnSprings)
{
    // Taken from the same rules that the settings use, so the expected far ends are not written
    // out a second time here.
    const Transition blurGrow = transition(PopupTransition::blurGrow, std::nullopt, std::nullopt);
    const Transition grow = transition(PopupTransition::grow, std::nullopt, std::nullopt);
    Keys::nowPlayingHideDelay().set(60);
    play(spotify, track(1, true));
    clock.clock.advance(0.05);
    expectPartway(view.presence().effect(clock.clock.now()), blurGrow.insertion);
    clock.clock.advance(1);
    EXPECT_TRUE(view.presence().effect(clock.clock.now()).isIdentity());

    move(view, view.panelLayout().panel.center());
    clock.clock.advance(0.05);
    expectPartway(view.closePresence().effect(clock.clock.now()), grow.insertion);
    clock.clock.advance(1.5);
    EXPECT_TRUE(view.closePresence().effect(clock.clock.now()).isIdentity());
    // Qt sends Leave when the pointer goes out of a widget. A move to another point would not
    // stand for that.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&view, &leave);
    clock.clock.advance(0.05);
    // The hover is over, yet the button remains present until it has shrunk away.
    EXPECT_TRUE(view.closePresence().isShown(clock.clock.now())) << "the button leaves growing down";
    clock.clock.advance(1.5);
    EXPECT_FALSE(view.closePresence().isShown(clock.clock.now()));

    // Paused: the compact cell springs to 0.7 and the badge shrinks in.
    play(spotify, track(1, false));
    clock.clock.advance(0.05);
    EXPECT_GT(view.items().shownCellScale(), 0.7);
    EXPECT_LT(view.items().shownCellScale(), 1.0);
    EXPECT_TRUE(view.frames().isRunning());
    clock.clock.advance(3);
    EXPECT_EQ(view.items().shownCellScale(), 0.7);
    EXPECT_FALSE(view.frames().isRunning());
    const QImage paused = renderOffscreen(view, view.size(), 1);

    // The same state reached without a change of play state looks the same.
    NowPlayingView fresh(1, parts());
    fresh.resize(view.size());
    fresh.model();
    // The fixture has already seen this player, so play sends no empty element first. The fresh
    // model takes the first item as the state it found and the second as a change, though neither
    // alters whether it plays.
    play(spotify, track(1, false)); // its first state
    play(spotify, track(1, false));
    fresh.model().setVisible(true);
    clock.clock.advance(3);
    ASSERT_TRUE(fresh.shouldShow());
    EXPECT_FALSE(fresh.frames().isRunning());
    // Equal pixels show that the pause animation leaves no trace in the resting picture, such as a
    // scale slightly off 0.7.
    EXPECT_EQ(renderOffscreen(fresh, fresh.size(), 1), paused);

    // Gone: the panel blurs and shrinks away, then nothing is drawn.
    view.model().setVisible(false);
    ASSERT_FALSE(view.shouldShow());
    clock.clock.advance(0.05);
    // Compared with the removal side this time, as a transition may leave differently from how it
    // came.
    expectPartway(view.presence().effect(clock.clock.now()), blurGrow.removal);
    EXPECT_FALSE(isBlank(renderOffscreen(view, view.size(), 1)));
    clock.clock.advance(1.5);
    EXPECT_TRUE(isBlank(renderOffscreen(view, view.size(), 1)));
    EXPECT_FALSE(view.frames().isRunning());
}

// ---- The panel's layout springs ----

namespace {
// The panel as drawn, and what its window is asked for, at one frame.
struct PanelFrame {
    ClassicPanelLayout layout;
    QSize size;
    QRect shape;
};

// Takes the layout as drawn at this moment, not the resting one. The shape is asked for without
// shadows, since with them it would be the whole view whatever the panel does.
PanelFrame panelFrame(const NowPlayingView &view)
{
    return {view.drawnLayout(), view.contentSize(), view.drawnShape(false).boundingRect()};
}

// The frames from now until the panel's layout rests (at most limit seconds).
std::vector<PanelFrame> framesUntilRest(const NowPlayingView &view, ManualClock &clock, double limit)
{
    // The list begins with the frame before any time has passed, so a jump at the start would show
    // in it. It ends at rest or when the limit is used up, which is why callers check
    // isMovingLayout afterwards. With a limit of 1 s and sixtieths, it holds about 61 frames at
    // most.
    std::vector<PanelFrame> frames{panelFrame(view)};
    for (Duration t{}; view.isMovingLayout() && t < seconds(limit); t += FrameDriver::interval) {
        clock.advance(FrameDriver::interval);
        frames.push_back(panelFrame(view));
    }
    return frames;
}

// Left, top, right, bottom in a fixed order, so that two rectangles can be compared edge by edge
// in a loop.
std::array<double, 4> edges(const QRectF &r)
{
    return {r.left(), r.top(), r.right(), r.bottom()};
}

// Every edge of the panel goes one way only, from the first frame to the
// last, and the frames between differ from both ends.
void expectOneWayMove(const std::vector<PanelFrame> &frames, const char *name)
{
    // Fewer than three frames would leave no frame between the ends. A failure here returns from
    // this helper only, and the calling test goes on.
    ASSERT_GE(frames.size(), 3u) << name;
    const QRectF first = frames.front().layout.panel, last = frames.back().layout.panel;
    for (size_t i = 1; i + 1 < frames.size(); ++i) {
        const QRectF now = frames[i].layout.panel, before = frames[i - 1].layout.panel;
        EXPECT_NE(now, first) << name << " frame " << i;
        EXPECT_NE(now, last) << name << " frame " << i;
        for (size_t e = 0; e < 4; ++e) {
            const double way = edges(last)[e] - edges(first)[e];
            // The product is positive when a step goes the same way as the whole move. For a left
            // edge going from 700 to 600 the way is -100: a step of -2 gives 200 and passes, a
            // step of +1 gives -100 and fails. The small allowance is for rounding in floating
            // point.
            EXPECT_GE((edges(now)[e] - edges(before)[e]) * way, -1e-9) << name << " frame " << i << " edge " << e;
        }
    }
}

// What the window is asked for follows the panel as drawn: its size with
// the margins, and the rounded panel as the shape.
void expectWindowFollows(const std::vector<PanelFrame> &frames, const char *name)
{
    for (size_t i = 0; i < frames.size(); ++i) {
        const QRectF panel = frames[i].layout.panel;
        // The margins are 16 points on each side, hence 32 in both directions.
        EXPECT_EQ(frames[i].size, (panel.size() + QSizeF(32, 32)).toSize()) << name << " frame " << i;
        // The shape is in whole pixels while the panel moves by fractions, so the panel is rounded
        // outwards and given one more pixel on each side. The size checks allow 2 pixels for the
        // same reason.
        EXPECT_TRUE(panel.toAlignedRect().adjusted(-1, -1, 1, 1).contains(frames[i].shape)) << name << " frame " << i;
        EXPECT_LE(std::abs(frames[i].shape.height() - panel.height()), 2) << name << " frame " << i;
        EXPECT_LE(std::abs(frames[i].shape.width() - panel.width()), 2) << name << " frame " << i;
    }
}

// Emits Qt's own signal by hand, as nothing here takes the focus away. Active goes first so that
// Inactive is a change for a listener that remembers the last state. Emitting reaches the
// connected slots but does not alter what applicationState() returns.
void resignActive()
{
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
}
} // namespace

TEST_F(ClassicViewTest, ThePanelSpringsToEachNewLayoutFrameByFrameAndComesToRestOnIt)
{
    // Six cases of up to 1.2 s of motion and 5 s of rest take less than 40 s, so the model does
    // not hide the panel during the test.
    Keys::nowPlayingHideDelay().set(600);
    Keys::nowPlayingShowControls().set(true);
    play(spotify, track(1, true));
    clock.clock.advance(2);

    // Each change starts from where the previous one left the panel.
    struct Case {
        const char *name;
        std::function<void()> change;
        double restsWithin; // seconds
    };
    // The order matters: the app can collapse the panel by resigning only because the case before
    // expanded it, and the fixed width comes last because an expanded panel ignores it.
    const std::vector<Case> cases{
        {"a tap expands", [&] { click(view, view.panelLayout().panel.center()); }, 1.0},
        {"a tap collapses", [&] { click(view, view.panelLayout().panel.center()); }, 1.0},
        {"a new position", [] { Keys::nowPlayingDisplayPosition().set(Alignment::bottomTrailing()); }, 1.2},
        {"the shortcut expands", [&] { view.model().setShowNowPlayingExpanded(true); }, 1.0},
        {"the app resigns active", resignActive, 1.0},
        {"a fixed width", [] { Keys::nowPlayingConstantWidth().set(200); }, 1.2},
    };
    for (const Case &c : cases) {
        const ClassicPanelLayout before = view.drawnLayout();
        // The precondition of each case: the panel as drawn is also the resting one, so the
        // previous move has really ended.
        ASSERT_EQ(before, view.panelLayout()) << c.name << ": at rest";
        c.change();
        const ClassicPanelLayout rest = view.panelLayout();
        ASSERT_NE(rest.panel, before.panel) << c.name;
        // Read before the clock moves. Panel, cell and text are checked separately, because the
        // outer edges could stay while the contents jump.
        const ClassicPanelLayout first = view.drawnLayout();
        EXPECT_EQ(first.panel, before.panel) << c.name << ": nothing jumps";
        EXPECT_EQ(first.cell, before.cell) << c.name;
        EXPECT_EQ(first.text, before.text) << c.name;
        EXPECT_TRUE(view.frames().isRunning()) << c.name;
        // Taken after the change, so the count below covers this move's frames and not earlier
        // ones.
        const int drawn = view.frames().frames();
        const std::vector<PanelFrame> frames = framesUntilRest(view, clock.clock, c.restsWithin);
        EXPECT_FALSE(view.isMovingLayout()) << c.name << ": rests within " << c.restsWithin << " s";
        expectOneWayMove(frames, c.name);
        expectWindowFollows(frames, c.name);
        EXPECT_EQ(frames.back().layout, rest) << c.name << ": lands on the resting layout";
        EXPECT_EQ(view.contentSize(), (rest.panel.size() + QSizeF(32, 32)).toSize()) << c.name;
        // The list has one entry more than there were steps, for the start. One further frame is
        // allowed for where the first paint falls, which makes size - 2.
        EXPECT_GE(view.frames().frames() - drawn, int(frames.size()) - 2) << c.name << ": a paint per frame";
        EXPECT_FALSE(view.frames().isRunning()) << c.name << ": nothing scheduled at rest";
        const int idle = view.frames().frames();
        clock.clock.advance(5);
        EXPECT_EQ(view.frames().frames(), idle) << c.name;
    }
    EXPECT_FALSE(view.model().showNowPlayingExpanded()) << "resigning collapsed it";
}

TEST_F(ClassicViewTest, AReversalMidwayStartsFromWhereThePanelIs)
{
    Keys::nowPlayingHideDelay().set(600);
    play(spotify, track(1, true));
    clock.clock.advance(2);
    const ClassicPanelLayout compact = view.panelLayout();
    view.model().setShowNowPlayingExpanded(true);
    clock.clock.advance(0.12);
    const ClassicPanelLayout partway = view.drawnLayout();
    // Makes sure that the turn happens in the middle of the move. At either end there would be
    // nothing to reverse.
    ASSERT_GT(partway.panel.height(), compact.panel.height());
    ASSERT_LT(partway.panel.height(), view.panelLayout().panel.height());

    view.model().setShowNowPlayingExpanded(false);
    const std::vector<PanelFrame> frames = framesUntilRest(view, clock.clock, 1.5);
    // The first frame after the turn is worked out by a new move from the saved position, so a
    // tiny rounding difference is accepted.
    EXPECT_NEAR(frames.front().layout.panel.height(), partway.panel.height(), 1e-6) << "no jump at the turn";
    EXPECT_NEAR(frames.front().layout.panel.left(), partway.panel.left(), 1e-6);
    EXPECT_NEAR(frames.front().layout.cell.width(), partway.cell.width(), 1e-6);
    expectOneWayMove(frames, "back");
    EXPECT_EQ(frames.back().layout, compact);
    EXPECT_FALSE(view.frames().isRunning());
}

TEST_F(ClassicViewTest, TheAppBadgeFadesInHalfASecondAfterThePanelExpandsAndGoesAtOnce)
{
    // Eased in and out over 0.35 s after a 0.5 s wait.
    struct Point {
        double seconds, opacity;
    };
    // Points from both sides of the wait and the fade: the fade ends at 0.5 + 0.35 = 0.85 s and is
    // half done at 0.5 + 0.175 = 0.675 s.
    for (const Point p : {Point{0, 0}, Point{0.5, 0}, Point{0.675, 0.5}, Point{0.85, 1}, Point{3, 1}})
        EXPECT_NEAR(ArtworkRules::appBadgeOpacity(p.seconds), p.opacity, 1e-3) << p.seconds;
    // A straight fade would stand at 0.05 / 0.35 = 0.14 here and at 0.3 / 0.35 = 0.86 at 0.8 s.
    // Being below 0.1 and above 0.9 shows the slower start and end.
    EXPECT_LT(ArtworkRules::appBadgeOpacity(0.55), 0.1) << "eased in";
    EXPECT_GT(ArtworkRules::appBadgeOpacity(0.8), 0.9) << "eased out";

    Keys::nowPlayingHideDelay().set(600);
    // The badge belongs to an app, so the item needs a client for the badge to have a place at
    // all.
    play(spotify, track(1, true, true, NowPlayingClient("org.example.Player")));
    clock.clock.advance(2);
    view.model().setShowNowPlayingExpanded(true);
    // The place is there from the moment of expanding, and only the opacity waits.
    EXPECT_FALSE(view.items().artwork().badgeRect(view.panelLayout().cell).isEmpty());
    EXPECT_EQ(view.items().appBadgeOpacity(), 0);
    clock.clock.advance(0.45);
    EXPECT_EQ(view.items().appBadgeOpacity(), 0) << "it waits half a second";
    // 0.45 + 0.2 = 0.65 s, which is inside the fade. The next step leads to 0.9 s, past its end at
    // 0.85 s.
    clock.clock.advance(0.2);
    EXPECT_GT(view.items().appBadgeOpacity(), 0);
    EXPECT_LT(view.items().appBadgeOpacity(), 1);
    EXPECT_TRUE(view.frames().isRunning()) << "a frame each step of the fade";
    clock.clock.advance(0.25);
    EXPECT_EQ(view.items().appBadgeOpacity(), 1);
    clock.clock.advance(1);
    EXPECT_FALSE(view.frames().isRunning());

    view.model().setShowNowPlayingExpanded(false);
    EXPECT_TRUE(view.items().artwork().badgeRect(view.panelLayout().cell).isEmpty()) << "gone at once";
    view.model().setShowNowPlayingExpanded(true);
    // 0.1 s is within the new wait. Had the time since the first expansion been kept, the badge
    // would be fully visible by now.
    clock.clock.advance(0.1);
    EXPECT_EQ(view.items().appBadgeOpacity(), 0) << "each expansion fades it in anew";
}

// While the artwork changes size from frame to frame its glow is the kept
// one stretched; the resting size gets its own.
TEST_F(ClassicViewTest, TheGlowIsNotBlurredAnewForEveryFrameOfAMove)
{
    Keys::nowPlayingHideDelay().set(600);
    Keys::nowPlayingUseArtworkAccentColor().set(BlurMode::accentColor);
    view.resize(600, 1000);
    play(spotify, track(1, true));
    clock.clock.advance(2);
    // Draws the compact panel once at rest, so its glow exists before counting starts.
    renderOffscreen(view, view.size(), 1);
    const int before = view.items().artwork().glowRenders();
    view.model().setShowNowPlayingExpanded(true);
    int frames = 0;
    // 120 frames are two seconds, which keeps the loop from running on if the panel should not
    // come to rest. The clock moves before the drawing, so the last round paints the panel in its
    // resting size.
    while (view.isMovingLayout() && frames < 120) {
        clock.clock.advance(FrameDriver::interval);
        renderOffscreen(view, view.size(), 1);
        ++frames;
    }
    EXPECT_GT(frames, 10);
    // One more blur for the whole move, and that one is for the new resting size.
    EXPECT_EQ(view.items().artwork().glowRenders(), before + 1);
}

// ---- Pictures ----

namespace {
QString screenshotDir()
{
    return qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
}

// The notch bar's black shape behind the view, as the notch container draws it.
class NotchBackdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The rectangle starts 20 points above the widget, as much as the radius, so the upper round
    // corners fall outside. What is seen is a straight top edge and two round corners below.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0, -20, 0, 0), 20, 20);
        p.fillPath(path, Qt::black);
    }
};
} // namespace

// ORVANE_SCREENSHOT_DIR names the folder (docs/screenshots/now-playing);
// without it the pictures go to the build's test output only.
TEST_F(NowPlayingViewsTest, Screenshots)
{
    QString dir = screenshotDir();
    // Without the variable the string is empty, and the pictures go to a folder below the current
    // one.
    if (dir.isEmpty())
        dir = QDir::current().absoluteFilePath("test-output/now-playing");
    // Creates missing parent folders too and is content when the folder is already there.
    QDir().mkpath(dir);
    Keys::nowPlayingNotchThemeButtons().set(NotchThemeButton(31));
    // The pictures are taken at rest: the item is timed so that its
    // position is the pictured one once the springs have settled.
    Keys::nowPlayingHideDelay().set(60);
    const double settle = 3;
    const auto restingTrack = [&](bool playing, bool artwork) {
        NowPlayingItem item = track(1, playing, artwork, NowPlayingClient("org.example.Player"));
        // The item's position of 70 s is dated to the moment the picture is taken. With the clock
        // at 5 s and 3 s to settle, the timestamp is the start plus 8000 ms, so a playing track
        // does not show 73 s instead.
        item.timestamp = ViewSurroundings::start().addMSecs(qint64(toSeconds(clock.clock.now()) * 1000 + settle * 1000));
        return item;
    };

    struct Shot {
        const char *name;
        bool playing;
        bool artwork;
    };
    for (const Shot &s : {Shot{"notch-playing.png", true, true}, Shot{"notch-paused-no-artwork.png", false, false}}) {
        NotchBackdrop backdrop;
        // The backdrop is the parent and deletes the view, so the plain pointer must not be
        // deleted here.
        auto *view = new NowPlayingNotchView(1, parts(), &backdrop);
        HUDEnvironment env;
        env.notchSize = QSizeF(0, 12);
        view->setEnvironment(env);
        view->model();
        play(spotify, restingTrack(s.playing, s.artwork));
        view->model().setVisible(true);
        clock.clock.advance(settle);
        const QSize size = view->sizeHint();
        // Placed 12 points down, the height of the notch, and the backdrop is made 12 points
        // taller to match.
        view->setGeometry(QRect(QPoint(0, 12), size));
        backdrop.resize(size + QSize(0, 12));
        EXPECT_TRUE(savePNG(backdrop, backdrop.size(), 2, dir + "/" + s.name)) << s.name;
        // Empties the player, so the next picture's item arrives as something new and not as a
        // repeat of this one.
        play(spotify, std::nullopt);
    }

    struct Panel {
        const char *name;
        bool playing, artwork, expanded;
    };
    // The controls appear on the expanded panel alone, so this setting does not alter the compact
    // pictures.
    Keys::nowPlayingShowControls().set(true);
    Keys::nowPlayingUseArtworkAccentColor().set(BlurMode::accentColor);
    for (const Panel &s : {Panel{"classic-compact-playing.png", true, true, false},
                           Panel{"classic-compact-paused.png", false, true, false},
                           Panel{"classic-compact-no-artwork.png", true, false, false},
                           Panel{"classic-expanded-playing.png", true, true, true},
                           Panel{"classic-expanded-paused-no-artwork.png", false, false, true}}) {
        NowPlayingView view(1, parts());
        view.model();
        play(spotify, restingTrack(s.playing, s.artwork));
        view.model().setVisible(true);
        view.model().setShowNowPlayingExpanded(s.expanded);
        // The compact panel with its margins takes at most 500 by 110 and the expanded one is at
        // most 375 wide, so both have some room around them in these sizes.
        view.resize(s.expanded ? QSize(420, 560) : QSize(520, 120));
        clock.clock.advance(settle);
        EXPECT_TRUE(savePNG(view, view.size(), 2, dir + "/" + s.name, QColor(120, 130, 140))) << s.name;
        play(spotify, std::nullopt);
    }
}
