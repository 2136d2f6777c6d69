#pragma once

#include "Async/Stream.h"
#include "OrvaneCore/HUDEnvironment.h"
#include "OrvaneCore/WindowPreferences.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace orvane {

// A view a HUD window shows: a theme's HUD view as the window holds it, one
// per visible HUD, a direct child of the window. It takes the HUD
// environment whenever that changes and tells when what it draws moved.
class HUDView : public QWidget {
    Q_OBJECT
public:
    explicit HUDView(QWidget *parent = nullptr) : QWidget(parent) {}
    virtual void setEnvironment(const HUDEnvironment &environment) = 0;
    // Only the HUD state of the environment changed, now environment: a
    // view that keeps the window's entries it was handed takes state alone.
    virtual void setState(const HUDState &state, const HUDEnvironment &environment)
    {
        Q_UNUSED(state);
        setEnvironment(environment);
    }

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
    // Where the view may draw while it shows, in its own coordinates: what
    // its window covers of it.
    virtual QRect drawExtent() const { return rect(); }

signals:
    // visibleShape() or inputShape() may have changed, or where the view
    // sits in its window.
    void shapeChanged();

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
};

// A part of a HUD window's content that draws nothing: the window host, the
// per-screen content, a bar HUD with its container and decisions, the notch
// and now-playing layers. It takes the HUD environment from above and hands
// its parts what they need; the views of its HUDs go into the widget it is
// placed in. The parts form a tree of QObjects, through which preferences
// travel up.
class HUDNode : public QObject {
    Q_OBJECT
public:
    explicit HUDNode(QObject *parent = nullptr) : QObject(parent) {}
    virtual void setEnvironment(const HUDEnvironment &environment) = 0;

    // host: the widget the HUD views go in (the window; none once it is
    // gone); frame: the area in it that this part lays out in.
    virtual void place(QWidget *host, const QRect &frame)
    {
        m_host = host;
        m_frame = frame;
    }
    QWidget *host() const { return m_host; }
    QRect frame() const { return m_frame; }

private:
    QPointer<QWidget> m_host;
    QRect m_frame;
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

// A part that collects preference P from the parts inside it.
template <class P>
class PreferenceHost {
public:
    virtual ~PreferenceHost() = default;
    virtual PreferenceCollector<P> &preferences() = 0;
};

// A part's report of preference P to the nearest host above it, found when
// the part reports (so it may be made before it is placed in the tree) and
// withdrawn when the reporter goes. Hosts delete their parts before their
// collector goes, so a reporter never outlives its host's collector.
template <class P>
class PreferenceReporter {
public:
    explicit PreferenceReporter(QObject *child) : m_child(child) {}
    ~PreferenceReporter() { withdraw(); }
    PreferenceReporter(const PreferenceReporter &) = delete;
    PreferenceReporter &operator=(const PreferenceReporter &) = delete;

    void report(const typename P::Value &value)
    {
        QObject *host = nullptr;
        PreferenceHost<P> *found = nullptr;
        for (QObject *o = m_child->parent(); o && !found; o = o->parent())
            if ((found = dynamic_cast<PreferenceHost<P> *>(o)))
                host = o;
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
    QObject *m_child;
    QPointer<QObject> m_host;
    PreferenceCollector<P> *m_collector = nullptr;
};

} // namespace orvane
