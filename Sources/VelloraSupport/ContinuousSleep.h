#pragma once

#include <QCoro/QCoroTask>
#include <functional>
#include <stop_token>

namespace vellora {

// A wait of a number of seconds that a caller can swap for a test clock.
// A stop ends the wait at once, and the waiter goes on as if the time had
// passed. Negative and NaN waits count as 0.
using Sleeper = std::function<QCoro::Task<>(double seconds, std::stop_token stop)>;

// Sleeps on the boot clock, which keeps counting while the computer is
// suspended (a QTimer does not): a timerfd on CLOCK_BOOTTIME watched by a
// socket notifier. The calling thread must run an event loop.
QCoro::Task<> sleepContinuously(double seconds, std::stop_token stop = {});

// Sleeps on the monotonic clock (a QTimer), which pauses during suspend.
QCoro::Task<> sleepMonotonically(double seconds, std::stop_token stop = {});

// The two real sleepers, as Sleepers.
Sleeper continuousSleeper();
Sleeper monotonicSleeper();

} // namespace vellora
