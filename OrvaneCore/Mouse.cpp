#include "OrvaneCore/Mouse.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace orvane {

namespace {

class ClickMonitor : public QObject {
public:
    explicit ClickMonitor(std::function<void(QPointF)> onClick) : m_onClick(std::move(onClick)) {}

    // Stops at once: clicks already queued never reach the subscriber. The
    // monitor itself goes later, as it may be inside its own filter now.
    void remove()
    {
        if (auto *app = QCoreApplication::instance())
            app->removeEventFilter(this);
        m_removed = true;
        deleteLater();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Each click reaches the filter once, on its window.
        if (!m_removed && event->type() == QEvent::MouseButtonPress && watched->isWindowType()) {
            auto *e = static_cast<QMouseEvent *>(event);
            auto *window = static_cast<QWindow *>(watched);
            if (e->button() == Qt::LeftButton)
                m_onClick(QPointF(e->position().x(), window->height() - e->position().y()));
        }
        return false;
    }

private:
    std::function<void(QPointF)> m_onClick;
    bool m_removed = false;
};

class EnterLeaveWatcher : public QObject {
public:
    EnterLeaveWatcher(QWidget *view, std::function<void(bool)> fn) : QObject(view), m_fn(std::move(fn))
    {
        view->setAttribute(Qt::WA_Hover);
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Enter)
            m_fn(true);
        else if (event->type() == QEvent::Leave)
            m_fn(false);
        return false;
    }

private:
    std::function<void(bool)> m_fn;
};

} // namespace

std::optional<Stream<QPointF>> Mouse::clicks(Kind kind)
{
    if (kind == Kind::global || !QCoreApplication::instance())
        return std::nullopt;
    return Stream<QPointF>([](Stream<QPointF>::ValueFn onValue, Stream<QPointF>::FinishFn) {
        // A child of the application, so that one still waiting to be
        // deleted when the event loop ends goes with the application.
        auto *monitor = new ClickMonitor(onValue);
        monitor->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(monitor);
        QPointer<ClickMonitor> guard(monitor);
        return Subscription([guard] {
            if (guard)
                guard->remove();
        });
    });
}

void mouseInside(QWidget *view, std::function<void(bool)> mouseIsInside)
{
    if (view)
        new EnterLeaveWatcher(view, std::move(mouseIsInside));
}

} // namespace orvane
