// The frontmost app: the active window's process on the X server (as a
// window manager would announce it), and that process's desktop entry.
#include "Platform/Workspace/ActiveWindow.h"

#include "Platform/Xcb/Xcb.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <unistd.h>
#include <xcb/xcb.h>

using namespace orvane;

namespace {
// Plays the window manager: a window of a process, made the active one.
class WindowManagerStandIn {
public:
    WindowManagerStandIn() : c(xcb_connect(nullptr, nullptr))
    {
        // After a failed connection the root and atoms stay 0, and the test checks ok() before it
        // uses them.
        if (xcb_connection_has_error(c))
            return;
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        activeAtom = atom("_NET_ACTIVE_WINDOW");
        pidAtom = atom("_NET_WM_PID");
    }
    ~WindowManagerStandIn()
    {
        if (ok()) {
            // The root window outlives this client, and so would the property: a later test on the
            // same server would find a window that is gone.
            xcb_delete_property(c, root, activeAtom);
            sync();
        }
        // Needed for a failed connection too, since xcb_connect returns an object even then.
        xcb_disconnect(c);
    }
    bool ok() const { return !xcb_connection_has_error(c); }

    // A window whose _NET_WM_PID is pid (none: no such property).
    xcb_window_t window(std::optional<quint32> pid)
    {
        const xcb_window_t w = xcb_generate_id(c);
        // The window is not mapped. Properties are enough here, as the active window is told by
        // what the root says and not by what is on screen.
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        if (pid)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, pidAtom, XCB_ATOM_CARDINAL, 32, 1, &*pid);
        // The id is handed out only after the server has handled the requests, so a reader on
        // another connection finds both window and pid.
        sync();
        return w;
    }
    void activate(xcb_window_t w)
    {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, activeAtom, XCB_ATOM_WINDOW, 32, 1, &w);
        sync();
    }

private:
    xcb_atom_t atom(const char *name)
    {
        // The 0 asks the server to create a missing atom; with no real window manager running, the
        // names may not exist yet.
        auto r = Xcb::reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(qstrlen(name)), name), nullptr));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    // The server handles one client's requests in order, so once this reply arrives the earlier
    // ones have taken effect. The reply itself is of no interest and is freed.
    void sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

    xcb_connection_t *c;
    xcb_window_t root = 0;
    xcb_atom_t activeAtom = 0, pidAtom = 0;
};
} // namespace

TEST(ActiveWindow, IsTheProcessOfTheWindowTheWindowManagerNamesActive)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs the X server that scripts/test.sh starts";
    WindowManagerStandIn wm;
    ASSERT_TRUE(wm.ok());
    // One object serves all the steps below, so a pid remembered from an earlier call would show
    // up as a wrong answer.
    X11ActiveWindow active;
    // The property exists here but holds the null window, which must count as no active window
    // just like a missing property.
    wm.activate(XCB_WINDOW_NONE);
    EXPECT_EQ(active.pid(), std::nullopt) << "no active window";

    wm.activate(wm.window(quint32(::getpid())));
    EXPECT_EQ(active.pid(), qint64(::getpid()));

    // No process needs to have this pid: the number is passed on as the window states it.
    wm.activate(wm.window(4242));
    EXPECT_EQ(active.pid(), 4242) << "asked afresh every time";

    wm.activate(wm.window(std::nullopt));
    EXPECT_EQ(active.pid(), std::nullopt) << "a window that names no process";
}

TEST(ActiveWindow, AProcessIsNamedByTheEntryItsLauncherGaveItElseByItsExecutable)
{
    // The launcher's entry counts for the process it launched, not for its children.
    auto launched = [](bool forItself) {
        auto process = std::make_unique<QProcess>();
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("GIO_LAUNCHED_DESKTOP_FILE", "/usr/share/applications/org.example.Player.desktop");
        // Some pid other than the launched process's own, as a child would inherit it from its
        // parent.
        env.insert("GIO_LAUNCHED_DESKTOP_FILE_PID", "1");
        process->setProcessEnvironment(env);
        // The exec keeps the shell's pid, so $$ is also the pid of sleep. With the export, the
        // variable names the process itself; without it, the value stays 1 and does not match.
        process->start("sh",
                       {"-c", forItself ? "export GIO_LAUNCHED_DESKTOP_FILE_PID=$$; exec sleep 30" : "exec sleep 30"});
        process->waitForStarted(5000);
        // waitForStarted returns once sh runs, which may be before it has become sleep. The
        // condition is never true, so this simply waits for 100 ms.
        test::waitUntil([] { return false; }, 100); // until the exec
        return process;
    };
    const QStringList known = {"org.example.Player", "sleep"};
    const auto locate
        = [&known](const QString &id) { return known.contains(id) ? "/apps/" + id + ".desktop" : QString(); };
    const auto nothingKnown = [](const QString &) { return QString(); };

    auto itself = launched(true);
    auto child = launched(false);
    EXPECT_EQ(desktopEntryIdOfProcess(itself->processId(), locate), "org.example.Player");
    EXPECT_EQ(desktopEntryIdOfProcess(child->processId(), locate), "sleep");
    // The launcher's word is not enough: the entry it names must also be found, and so must the
    // one named after the executable.
    EXPECT_EQ(desktopEntryIdOfProcess(itself->processId(), nothingKnown), "");
    EXPECT_EQ(desktopEntryIdOfProcess(0, locate), "");
    // Far above the highest pid that Linux gives out, so it can't belong to a running process.
    EXPECT_EQ(desktopEntryIdOfProcess(999999999, locate), "") << "no such process";
    // Ended here so that the sleeps do not run on for their 30 seconds.
    for (auto *p : {itself.get(), child.get()}) {
        p->kill();
        p->waitForFinished(5000);
    }
}
