#pragma once

#include "Async/Clock.h"

#include <QObject>
#include <QTimer>

#include <functional>

class QSocketNotifier;

namespace orvane {

// Time since boot, suspended time included (CLOCK_BOOTTIME).
Duration bootTimeNow();

// One deadline at a time on the boot-time clock (CLOCK_BOOTTIME), which keeps
// counting while the machine is suspended: a timerfd watched from the thread
// that made the timer. fired runs there once the deadline has passed; arming
// again replaces the deadline. Should the kernel refuse a timerfd, a QTimer
// on the monotonic clock stands in.
class BootTimer : public QObject {
public:
    BootTimer(std::function<void()> fired, QObject *parent = nullptr);
    ~BootTimer() override;

    // deadline: boot-time since boot, as RealClock::now() counts.
    void arm(Duration deadline);
    void disarm();

private:
    void onReadable();

    std::function<void()> m_fired;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_fallback;
};

} // namespace orvane
