/*
 * Both sleepers work alike: each keeps a Wake in its coroutine frame, lets its clock call fire(),
 * and suspends in waitFor until the clock or a stop fires it. A stop therefore ends the sleep by a
 * normal return, not an exception. They differ only in the clock, and the boot-clock sleeper falls
 * back to the monotonic one.
 */
#include "VelloraSupport/ContinuousSleep.h"

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QCoro/QCoroSignal>
#include <cmath>
#include <memory>
#include <sys/timerfd.h>
#include <unistd.h>

namespace vellora {

namespace {

// Fires `done` once: when the timer ends or the stop arrives (from any
// thread; the signal is queued to the waiter's thread).
class Wake : public QObject {
    Q_OBJECT
public:
    void fire() {
        // The timer and a queued stop may both arrive; only the first emits.
        if (m_fired) return;
        m_fired = true;
        Q_EMIT done();
    }
    bool fired() const noexcept { return m_fired; }
Q_SIGNALS:
    void done();

private:
    bool m_fired = false;
};

// NaN needs its own test because every ordered comparison with it is false. The upper bound keeps
// later conversions in range.
double bounded(double seconds) { return std::isnan(seconds) || seconds < 0 ? 0 : std::min(seconds, 1e9); }

QCoro::Task<> waitFor(Wake& wake, const std::stop_token& stop) {
    QPointer<Wake> target(&wake);
    // The callback runs on the thread that requests the stop, or right here if that has already
    // happened, hence the queued call.
    std::stop_callback onStop(stop, [target] {
        QMetaObject::invokeMethod(
            target,
            [target] {
                if (target) target->fire();
            },
            Qt::QueuedConnection);
    });
    // A done() emitted before the co_await would be missed and the wait would not end, so an
    // earlier firing is checked first.
    if (stop.stop_requested() || wake.fired()) co_return;
    co_await qCoro(&wake, &Wake::done);
}

} // namespace

QCoro::Task<> sleepContinuously(double seconds, std::stop_token stop) {
    seconds = bounded(seconds);
    const int fd = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0) {
        // No timerfd (a restricted sandbox): the monotonic clock is the nearest.
        co_await sleepMonotonically(seconds, stop);
        co_return;
    }
    Wake wake;
    QSocketNotifier notifier(fd, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &wake, [&wake, fd] {
        std::uint64_t expirations = 0;
        // Reading clears the descriptor's readable state; otherwise the notifier would keep
        // activating.
        [[maybe_unused]] auto n = ::read(fd, &expirations, sizeof expirations);
        wake.fire();
    });
    itimerspec spec{};
    const double whole = std::floor(seconds);
    spec.it_value.tv_sec = static_cast<time_t>(whole);
    // The fraction becomes nanoseconds: 2.5 s gives 2 s and 500,000,000 ns.
    spec.it_value.tv_nsec = static_cast<long>((seconds - whole) * 1e9);
    // A zero it_value disarms the timer, so an immediate wait asks for 1 ns.
    if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) spec.it_value.tv_nsec = 1;
    // A timer that cannot be armed would never fire, so the wait ends at once.
    if (::timerfd_settime(fd, 0, &spec, nullptr) != 0) wake.fire();
    co_await waitFor(wake, stop);
    // The notifier must stop watching the descriptor before it is closed.
    notifier.setEnabled(false);
    ::close(fd);
}

QCoro::Task<> sleepMonotonically(double seconds, std::stop_token stop) {
    Wake wake;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &wake, &Wake::fire);
    // The cap, about 23 days in milliseconds, keeps the cast within int; the 1e9 s that bounded()
    // allows would be 1e12 ms.
    timer.start(static_cast<int>(std::min(bounded(seconds) * 1000.0, 2'000'000'000.0)));
    co_await waitFor(wake, stop);
}

Sleeper continuousSleeper() {
    return [](double seconds, std::stop_token stop) { return sleepContinuously(seconds, std::move(stop)); };
}

Sleeper monotonicSleeper() {
    return [](double seconds, std::stop_token stop) { return sleepMonotonically(seconds, std::move(stop)); };
}

} // namespace vellora

#include "ContinuousSleep.moc"
