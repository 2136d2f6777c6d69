/*
 * Connects a HUD window to its screen: it turns the screen's geometry and lock state into
 * environment values for the content, and the content's show and hide requests into window
 * ordering. Display changes, lock changes and a start-up timer all lead to updateInsets(), which
 * moves the window, lays out the content, stores the new values and ends in pushEnvironment().
 * That method is the one way to the content and adds the stored values to the environment set from
 * outside. The tasks start once, when the first environment with a screen arrives.
 */
#include "Orvane/HUDWindows/WindowManagerView.h"

#include "Orvane/HUDWindows/HUDWindow.h"
#include "Orvane/HUDWindows/SharedHUDState.h"
#include "OrvaneCore/Display.h"
#include "OrvaneCore/Hideable.h"
#include "Platform/DistributedCenter/DistributedCenter.h"

#include <QLocale>

namespace orvane {

namespace {
// Shortest text that reads back as the same number, with a decimal part added to whole ones: 25
// gives "25.0", 0.5 stays "0.5". Exponents, nan and inf contain one of the tested letters and are
// left alone.
QString number(double v)
{
    QString text = QString::number(v, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i'))
        text += QStringLiteral(".0");
    return text;
}

constexpr int settleUpdates = 11;
const Duration settleInterval = seconds(2);
} // namespace

EdgeInsets screenSafeAreaInsets(const ScreenInfo &screen, bool locked)
{
    // Frames are y-up: a rectangle's top edge is y + height.
    const QRectF &f = screen.frame, &v = screen.visibleFrame;
    EdgeInsets insets;
    // With a frame of height 900 at y 0 and a visible frame of height 805 at y 70, top is 900 -
    // 875 = 25 and bottom is 70. When locked, only the 25 remains.
    insets.top = (f.y() + f.height()) - (v.y() + v.height());
    insets.leading = v.x() - f.x();
    insets.bottom = v.y() - f.y();
    insets.trailing = (f.x() + f.width()) - (v.x() + v.width());
    if (locked)
        insets.leading = insets.bottom = insets.trailing = 0;
    return insets;
}

QString insetsText(const EdgeInsets &i)
{
    return QStringLiteral("Top: %1, Bottom: %2, Leading: %3, Trailing: %4")
        .arg(number(i.top), number(i.bottom), number(i.leading), number(i.trailing));
}

WindowManagerView::WindowManagerView(HUDWindow *window, HUDNode *content, QObject *parent, Clock &clock)
    : QObject(parent), m_window(window), m_content(content), m_clock(clock)
{
    // The content is handed copies of these callbacks, which may be called after this view is
    // gone; the guarded pointer turns such a call into nothing.
    QPointer<WindowManagerView> self(this);
    m_showWindow = [self] {
        if (self)
            self->setWindowVisible(true, Duration::zero());
    };
    m_hideWindow = [self](Duration delay) {
        if (self)
            self->setWindowVisible(false, delay);
    };
    if (m_content)
        m_content->setParent(this);
    if (window)
        connect(window, &HUDWindow::resized, this, &WindowManagerView::layoutContent);
    layoutContent();
    onWindowVisibilityChange(m_windowVisibility,
                             [this](bool visible, Duration delay) { setWindowVisible(visible, delay); });
}

WindowManagerView::WindowManagerView(SharedHUDState &shared, HUDWindow *window, HUDNode *content, QObject *parent,
                                     Clock &clock)
    : WindowManagerView(window, content, parent, clock)
{
    m_shared = &shared;
    // The subscription ignores the new value because pushEnvironment() reads the shared edit mode
    // itself. This needs m_shared, set just before.
    m_editMode = shared.editMode.changes().subscribe([this](const std::optional<HUDKind> &) { pushEnvironment(); });
}

WindowManagerView::~WindowManagerView()
{
    // The content reports to m_windowVisibility, so it goes first, and its
    // last reports go nowhere.
    m_windowVisibility.setOnChange({});
    delete m_content;
}

HUDWindow *WindowManagerView::findWindow() const
{
    return m_window.data();
}

void WindowManagerView::setEnvironment(const HUDEnvironment &environment)
{
    m_environment = environment;
    // Later environments, even with another screen, do not subscribe again; the running tasks read
    // the screen from m_environment each time.
    if (m_environment.screenID && !m_tasksStarted)
        startTasks();
    pushEnvironment();
}

void WindowManagerView::pushEnvironment()
{
    m_push.run([this] {
        if (!m_content)
            return;
        // Works on a copy, so m_environment keeps what the creator set and the values below are
        // laid over it afresh at each push.
        HUDEnvironment env = m_environment;
        if (m_shared)
            env.editModeKind = m_shared->editMode.get();
        env.screenSafeAreaInsets = m_safeAreaInsets;
        env.systemIsLocked = m_screenIsLocked;
        env.screenHasNotch = m_screenHasNotch;
        env.showNotchWindow = m_showWindow;
        env.hideNotchWindow = m_hideWindow;
        m_content->setEnvironment(env);
    });
}

void WindowManagerView::setWindowVisible(bool visible, Duration delay)
{
    // Cancelled for both requests: showing stops a pending order-out, and a second hide replaces
    // the first, so its delay counts from the later call.
    m_removeWindowTask.cancel();
    if (visible) {
        // Front, and above everything else: the window's level is the top of
        // the stack. No window (it closed): nothing to do.
        if (HUDWindow *window = findWindow())
            window->orderFront();
        return;
    }
    // The window is looked up again when the delay ends, since it may have closed in the meantime.
    m_removeWindowTask = m_clock.schedule(delay, this, [this] {
        if (HUDWindow *window = findWindow())
            window->orderOut();
    });
}

void WindowManagerView::updateInsets()
{
    if (!m_environment.screenID)
        return;
    const ScreenProvider &screens = ScreenProvider::current();
    const auto screen = screens.screen(*m_environment.screenID);
    // A screen that cannot be found leaves the last size, insets and notch flag in place.
    if (!screen)
        return;
    // The window's screen frame and m_currentSize must both be set before layoutContent(), which
    // centres one within the other.
    if (HUDWindow *window = findWindow())
        window->setScreenFrame(screens.desktopRect(screen->frame).toRect());
    m_currentSize = screen->frame.size();
    layoutContent();
    const EdgeInsets insets = screenSafeAreaInsets(*screen, m_screenIsLocked);
    logger().notice(QStringLiteral("Edge insets are %1").arg(insetsText(insets)));
    m_safeAreaInsets = insets;
    // A screen counts as having a notch when it reports an area to the left of one along its top
    // edge.
    m_screenHasNotch = screen->auxiliaryTopLeftArea.has_value();
    pushEnvironment();
}

// The content at the screen's size, centred in the window's screen frame.
void WindowManagerView::layoutContent()
{
    if (!m_content)
        return;
    HUDWindow *window = findWindow();
    const QSize size = m_currentSize.toSize();
    const QSize area = window ? window->screenFrame().size() : size;
    // An area of 1920 by 1080 and a size of 1512 by 982 put the content at (204, 49). Without a
    // window the area equals the size, so the offset is 0.
    m_content->place(window, QRect(QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size));
}

void WindowManagerView::startTasks()
{
    m_tasksStarted = true;
    // Changes of other displays and those flagged as the beginning of a reconfiguration are passed
    // over.
    m_displayChangeTask = Display::reconfigurations().subscribe([this](const DisplayReconfiguration &change) {
        if (m_environment.screenID && change.display == *m_environment.screenID
            && !(change.flags & DisplayChange::beginConfiguration))
            updateInsets();
    });
    DistributedCenter &center = DistributedCenter::shared();
    // Both notifications become one stream of booleans, true for locked, so a single subscription
    // handles them in the order they arrive.
    m_screenLock
        = merge(center.notifications(QString::fromLatin1(ScreenLockNotification::locked))
                    .map([](const DistributedNotification &) { return true; }),
                center.notifications(QString::fromLatin1(ScreenLockNotification::unlocked))
                    .map([](const DistributedNotification &) { return false; }))
              .subscribe([this](bool locked) {
                  // Stored before updateInsets(), which reads it to decide whether the side and
                  // bottom margins count.
                  m_screenIsLocked = locked;
                  logger().debug(locked ? QStringLiteral("Screen is locked") : QStringLiteral("Screen is unlocked"));
                  updateInsets();
              });
    updateInsets();
    settle(settleUpdates);
}

// Each run schedules the next one until the count is used up: starting from 11, updates come at 2,
// 4 and so on up to 22 seconds, and settle(0) ends the chain.
void WindowManagerView::settle(int remaining)
{
    if (remaining <= 0)
        return;
    m_settleTask = m_clock.schedule(settleInterval, this, [this, remaining] {
        updateInsets();
        settle(remaining - 1);
    });
}

} // namespace orvane
