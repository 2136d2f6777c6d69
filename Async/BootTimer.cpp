/*
 * Reads the boot clock and turns an absolute deadline on it into a callback. A non-negative m_fd
 * selects the path in arm(), disarm() and the destructor: the kernel timer takes the deadline as
 * it stands, while the QTimer needs the time left. Expiry reaches m_fired through onReadable() or
 * straight from the QTimer.
 */
#include "Async/BootTimer.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <limits>
#include <sys/timerfd.h>
#include <unistd.h>

namespace orvane {

Duration bootTimeNow()
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

namespace {
timespec toTimespec(Duration d)
{
    // 1.3 s splits into 1 s and 300000000 ns; flooring keeps the nanoseconds within 0 to
    // 999999999, as timespec requires.
    const auto s = std::chrono::floor<std::chrono::seconds>(d);
    return timespec{time_t(s.count()), long((d - s).count())};
}
} // namespace

BootTimer::BootTimer(std::function<void()> fired, QObject *parent)
    : QObject(parent), m_fired(std::move(fired)), m_fd(::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC))
{
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &BootTimer::onReadable);
        return;
    }
    m_fallback.setSingleShot(true);
    m_fallback.setTimerType(Qt::PreciseTimer);
    connect(&m_fallback, &QTimer::timeout, this, [this] { m_fired(); });
}

BootTimer::~BootTimer()
{
    // The notifier must go before the descriptor it watches is closed.
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

void BootTimer::arm(Duration deadline)
{
    if (m_fd >= 0) {
        // Zero would disarm: a deadline at the very start of boot is due anyway.
        itimerspec spec{{0, 0}, toTimespec(std::max(deadline, Duration(1)))};
        ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &spec, nullptr);
        return;
    }
    constexpr std::chrono::milliseconds longest{std::numeric_limits<int>::max()};
    // min() makes a past deadline a zero wait: 5 s asked for at 7 s gives 5 - 5.
    const Duration left = std::clamp<Duration>(deadline - std::min(deadline, bootTimeNow()), Duration::zero(), longest);
    // Rounded up so as not to fire early: 1.2 ms left waits 2 ms.
    m_fallback.start(std::chrono::ceil<std::chrono::milliseconds>(left));
}

void BootTimer::disarm()
{
    if (m_fd >= 0) {
        itimerspec spec{};
        ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &spec, nullptr);
        return;
    }
    m_fallback.stop();
}

void BootTimer::onReadable()
{
    std::uint64_t expirations = 0;
    // Reading also clears the readiness, or the notifier would keep firing.
    if (::read(m_fd, &expirations, sizeof expirations) != sizeof expirations)
        return; // disarmed or re-armed since it became readable
    m_fired();
}

} // namespace orvane
