#include "Orvane/Shell/QuitPath.h"

#include <cstdlib>

namespace orvane {

namespace {
// The quit path of the running app, while its owner lives.
QuitPath *g_pending = nullptr;
} // namespace

QuitPath::QuitPath(std::function<void()> quit) : m_quit(std::move(quit)), m_mainThread(std::this_thread::get_id())
{
    static const bool hooked = std::atexit(&QuitPath::runAtExit) == 0;
    (void)hooked;
    g_pending = this;
}

QuitPath::~QuitPath()
{
    if (g_pending == this)
        g_pending = nullptr;
}

void QuitPath::run()
{
    if (m_ran)
        return;
    m_ran = true;
    m_quit();
}

void QuitPath::runAtExit()
{
    QuitPath *pending = g_pending;
    if (pending && std::this_thread::get_id() == pending->m_mainThread)
        pending->run();
}

} // namespace orvane
