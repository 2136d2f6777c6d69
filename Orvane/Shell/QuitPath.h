#pragma once

#include <functional>
#include <thread>

namespace orvane {

// The app's quit path (Lunar and the desktop get their OSDs back) runs once:
// when the event loop ends, or, when the process exits from inside the loop
// instead, from an exit hook. Qt's X11 plugin does that when the X
// connection breaks: it calls exit(1), and aboutToQuit never comes. The hook
// acts only on the main thread, where the quit path's objects live; what an
// exit from elsewhere skips, the next start makes up for.
class QuitPath {
public:
    // To be made on the main thread once everything the quit path uses
    // exists, so that the hook runs before any of it is torn down.
    explicit QuitPath(std::function<void()> quit);
    ~QuitPath();
    QuitPath(const QuitPath &) = delete;
    QuitPath &operator=(const QuitPath &) = delete;

    // Runs the quit path unless it already ran.
    void run();

private:
    static void runAtExit();

    std::function<void()> m_quit;
    std::thread::id m_mainThread;
    bool m_ran = false;
};

} // namespace orvane
