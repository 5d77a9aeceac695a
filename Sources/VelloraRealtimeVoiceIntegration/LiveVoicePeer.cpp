#include "VelloraRealtimeVoiceIntegration/LiveVoicePeer.h"

#include <QFuture>
#include <QFutureInterface>
#include <QTimer>
#include <QCoro/QCoroFuture>
#include <chrono>
#include <cmath>
#include <mutex>

namespace vellora {

namespace {

// Shared by the two racers of one wait; lives as long as the longer one.
struct Once {
    std::mutex lock;
    bool claimed = false;
    QFutureInterface<bool> result;

    void claim(bool value) {
        {
            std::lock_guard guard(lock);
            if (claimed) return;
            claimed = true;
        }
        result.reportResult(value);
        result.reportFinished();
    }
};

std::chrono::milliseconds timerInterval(double seconds) {
    if (!(seconds > 0)) return std::chrono::milliseconds(0);
    // Whole nanoseconds, truncated; a bound beyond 64 bits (or infinite) is
    // clamped to the longest interval a timer takes.
    constexpr double maximumSeconds = std::numeric_limits<int>::max() / 1000.0;
    if (!std::isfinite(seconds) || seconds > maximumSeconds) return std::chrono::milliseconds(std::numeric_limits<int>::max());
    const auto nanoseconds = std::chrono::nanoseconds(static_cast<std::uint64_t>(seconds * 1e9));
    return std::chrono::ceil<std::chrono::milliseconds>(nanoseconds);
}

QCoro::Task<> runOperation(std::function<QCoro::Task<>()> operation, std::shared_ptr<Once> once) {
    try {
        co_await operation();
    } catch (...) {
        // The operation never fails by contract; a failure still ends it.
    }
    once->claim(true);
}

QCoro::Task<bool> race(double seconds, std::function<QCoro::Task<>()> operation) {
    auto once = std::make_shared<Once>();
    once->result.reportStarted();
    QFuture<bool> future = once->result.future();
    // The timer is armed first so that a bound of 0 fires before an
    // operation that does not finish synchronously.
    QTimer::singleShot(timerInterval(seconds), Qt::PreciseTimer, [once] { once->claim(false); });
    // Started eagerly and not awaited: nobody keeps its handle, so it runs to
    // its end whatever the caller does.
    runOperation(std::move(operation), once);
    co_return co_await future;
}

QCoro::Task<> closePeer(std::shared_ptr<LiveVoicePeer> peer) { co_await peer->close(); }

} // namespace

// Plain functions around the coroutines: the arguments reach the coroutine
// frames as named values, never as converted temporaries (GCC 12 destroys
// those twice).
QCoro::Task<bool> LiveVoiceDeadline::wait(double seconds, std::function<QCoro::Task<>()> operation) {
    return race(seconds, std::move(operation));
}

QCoro::Task<bool> LiveVoicePeer::close(std::shared_ptr<LiveVoicePeer> peer, double seconds) {
    std::function<QCoro::Task<>()> operation = [peer = std::move(peer)] { return closePeer(peer); };
    return race(seconds, std::move(operation));
}

} // namespace vellora
