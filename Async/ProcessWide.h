#pragma once

namespace orvane {

// The one instance of an interface that the whole process uses: the app's
// own, which `own` gives (making it on first use), unless a test installed
// another; installing nullptr brings the app's own back. Tests install from
// the main thread while nothing else runs; the app's own is made once even if
// two threads ask at once. Made before any other static (constinit), so it
// serves static initialisers too.
//
//   namespace { constinit ProcessWide<Workspace> g_shared([]() -> Workspace * { ... }); }
//   Workspace &Workspace::shared() { return g_shared.get(); }
//   void Workspace::setShared(Workspace *w) { g_shared.install(w); }
template <class T>
class ProcessWide {
public:
    using Own = T *(*)();
    constexpr explicit ProcessWide(Own own) : m_own(own) {}

    // Null only when the app has none of its own (a machine without the device).
    T *pointer() const { return m_installed ? m_installed : m_own(); }
    T &get() const { return *pointer(); }
    void install(T *instance) { m_installed = instance; }

private:
    Own m_own;
    T *m_installed = nullptr;
};

} // namespace orvane
