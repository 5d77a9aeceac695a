/*
 * Lets coroutines wait for a network reply, a child process or a span of time, with a time limit
 * and a stop token. A stop may come from another thread, so its callback only asks the awaited
 * object's own thread to abort, kill or wake. That ends the wait in the ordinary way, and the
 * coroutine then checks the token and throws CancelledError.
 */
#include "VelloraSupport/Cancellation.h"

#include "VelloraSupport/Error.h"
#include "VelloraSupport/OneShotLatch.h"

#include <QCoro/QCoroNetworkReply>
#include <QPointer>

#include <algorithm>
#include <csignal>
#include <sys/types.h>

namespace vellora::wait {
namespace {

// Bounds the wait for a killed process to be reported as ended.
constexpr std::chrono::milliseconds reapLimit{5000};

void killProcessGroup(QProcess* process) {
    const qint64 pid = process->processId();
    // A process that is not running has id 0, and kill(0) would signal the caller's own group.
    if (pid > 0) {
        // Children started in a group of their own are stopped as a whole.
        ::kill(static_cast<pid_t>(-pid), SIGKILL);
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
}

// Zero and negative limits both become -1, meaning no limit.
std::chrono::milliseconds toQtTimeout(std::chrono::milliseconds timeout) {
    return timeout.count() <= 0 ? std::chrono::milliseconds(-1) : timeout;
}

// Waits for the process to exit, or to fail to start: QProcess emits no
// finished() for a program it could not start.
QCoro::Task<Outcome> waitForEnd(QProcess* process, std::chrono::milliseconds timeout) {
    // The latch is also the connections' context, so they end with it and cannot touch this
    // coroutine's locals afterwards.
    OneShotLatch ended;
    bool failedToStart = false;
    QObject::connect(process, &QProcess::finished, &ended, [&ended] { ended.open(); });
    QObject::connect(process, &QProcess::errorOccurred, &ended, [&](QProcess::ProcessError error) {
        // Other errors do not end the wait; a crash, for instance, is followed by finished().
        if (error != QProcess::FailedToStart) return;
        failedToStart = true;
        ended.open();
    });
    // Checked after connecting: a process that has already ended sends no further signal, and the
    // wait would run to its limit.
    if (process->state() == QProcess::NotRunning) co_return Outcome::finished;
    if (!co_await ended.wait(timeout)) co_return Outcome::timedOut;
    co_return failedToStart ? Outcome::failedToStart : Outcome::finished;
}

} // namespace

void throwIfStopped(const std::stop_token& stop) {
    if (stop.stop_requested()) throw CancelledError();
}

QCoro::Task<Outcome> forReply(QNetworkReply* reply, std::stop_token stop, std::chrono::milliseconds timeout) {
    QPointer<QNetworkReply> guarded(reply);
    // A stop requested earlier runs this callback during construction, so on the reply's own
    // thread the abort happens before the wait starts.
    std::stop_callback onStop(stop, [guarded] {
        if (guarded)
            QMetaObject::invokeMethod(
                guarded.data(),
                [guarded] {
                    if (guarded) guarded->abort();
                },
                Qt::AutoConnection);
    });
    bool finished = reply->isFinished();
    if (!finished) finished = co_await qCoro(reply).waitForFinished(toQtTimeout(timeout));
    // An aborted reply also counts as finished, so the token has to be checked before the outcome
    // is reported.
    throwIfStopped(stop);
    if (!finished) {
        if (guarded) guarded->abort();
        co_return Outcome::timedOut;
    }
    // Finished does not mean successful; a reply that ended with a network error arrives here too.
    co_return Outcome::finished;
}

QCoro::Task<Outcome> forProcess(QProcess* process, std::stop_token stop, std::chrono::milliseconds timeout) {
    QPointer<QProcess> guarded(process);
    std::stop_callback onStop(stop, [guarded] {
        if (guarded)
            QMetaObject::invokeMethod(
                guarded.data(),
                [guarded] {
                    if (guarded) killProcessGroup(guarded);
                },
                Qt::AutoConnection);
    });
    Outcome outcome = Outcome::finished;
    if (process->state() == QProcess::NotRunning) {
        if (process->error() == QProcess::FailedToStart) outcome = Outcome::failedToStart;
    } else {
        outcome = co_await waitForEnd(process, toQtTimeout(timeout));
    }
    if (outcome == Outcome::timedOut || stop.stop_requested()) {
        if (guarded && guarded->state() != QProcess::NotRunning) {
            killProcessGroup(guarded);
            // Gives the killed process time to exit before returning. The result is ignored, as
            // the outcome is already decided.
            co_await waitForEnd(guarded.data(), reapLimit);
        }
        // A stop takes precedence over the time limit when both have happened.
        throwIfStopped(stop);
        co_return Outcome::timedOut;
    }
    co_return outcome;
}

QCoro::Task<> sleepFor(std::chrono::milliseconds duration, std::stop_token stop) {
    throwIfStopped(stop);
    auto latch = std::make_unique<OneShotLatch>();
    QPointer<OneShotLatch> guarded(latch.get());
    std::stop_callback onStop(stop, [guarded] {
        if (guarded)
            QMetaObject::invokeMethod(
                guarded.data(),
                [guarded] {
                    if (guarded) guarded->open();
                },
                Qt::AutoConnection);
    });
    // A negative time would mean "no time limit" to the latch.
    co_await latch->wait(std::max(duration, std::chrono::milliseconds::zero()));
    // The latch opens early on a stop, and only the token tells that from a full sleep.
    throwIfStopped(stop);
}

} // namespace vellora::wait
