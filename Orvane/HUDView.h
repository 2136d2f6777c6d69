#pragma once

#include "Async/Stream.h"
#include "OrvaneCore/HUDEnvironment.h"
#include "OrvaneCore/WindowPreferences.h"

#include <QPointer>
#include <QWidget>

namespace orvane {

// One view of a HUD window's tree. It takes the HUD environment from above
// whenever that changes, and hands its children what they need. Layers fill
// their parent and draw nothing; a theme's HUD view has its own size.
class HUDView : public QWidget {
    Q_OBJECT
public:
    explicit HUDView(QWidget *parent = nullptr) : QWidget(parent) {}
    virtual void setEnvironment(const HUDEnvironment &environment) = 0;

    // A view that places its HUD itself (by displayAlignment) is given the
    // whole area a HUD may stand in; others are placed at their size hint.
    virtual bool placesItself() const { return false; }
    // What of the view is drawn on, in its own coordinates; the window shows
    // that and nothing else. withShadow: soft shadows too, which only a
    // compositing manager can show. Empty: nothing.
    virtual QRegion visibleShape(bool withShadow) const
    {
        Q_UNUSED(withShadow);
        return QRegion(rect());
    }
    // Where the view takes the pointer, in its own coordinates; elsewhere a
    // click goes to the window below.
    virtual QRegion inputShape() const { return visibleShape(false); }

signals:
    // visibleShape() or inputShape() may have changed.
    void shapeChanged();
};

// Runs a push of the environment down the tree. A push asked for while one
// runs (a child's report or a model change it caused) is run again right
// after it, never inside it, so a child never sees an older environment last.
class EnvironmentPush {
public:
    template <class F>
    void run(F push)
    {
        if (m_running) {
            m_again = true;
            return;
        }
        m_running = true;
        do {
            m_again = false;
            push();
        } while (m_again);
        m_running = false;
    }

private:
    bool m_running = false;
    bool m_again = false;
};

// A view that collects preference P from the views inside it.
template <class P>
class PreferenceHost {
public:
    virtual ~PreferenceHost() = default;
    virtual PreferenceCollector<P> &preferences() = 0;
};

// A child's report of preference P to the nearest host above it, found when
// the child reports (so it may be made before it is placed in the tree) and
// withdrawn when the reporter goes. Hosts delete their children before their
// collector goes, so a reporter never outlives its host's collector.
template <class P>
class PreferenceReporter {
public:
    explicit PreferenceReporter(QWidget *child) : m_child(child) {}
    ~PreferenceReporter() { withdraw(); }
    PreferenceReporter(const PreferenceReporter &) = delete;
    PreferenceReporter &operator=(const PreferenceReporter &) = delete;

    void report(const typename P::Value &value)
    {
        QWidget *host = nullptr;
        PreferenceHost<P> *found = nullptr;
        for (QWidget *w = m_child->parentWidget(); w && !found; w = w->parentWidget())
            if ((found = dynamic_cast<PreferenceHost<P> *>(w)))
                host = w;
        if (host != m_host.data())
            withdraw();
        m_host = host;
        m_collector = found ? &found->preferences() : nullptr;
        if (m_collector)
            m_collector->report(this, value);
    }

    void withdraw()
    {
        if (m_host && m_collector)
            m_collector->withdraw(this);
        m_host = nullptr;
        m_collector = nullptr;
    }

private:
    QWidget *m_child;
    QPointer<QWidget> m_host;
    PreferenceCollector<P> *m_collector = nullptr;
};

} // namespace orvane
