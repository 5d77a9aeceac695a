#pragma once

#include <QCoro/QCoroTask>
#include <QNetworkReply>
#include <QProcess>
#include <chrono>
#include <stop_token>

// Bounded, stoppable waits. Each says how it ended: it returns normally when
// the awaited thing finished, throws vellora::CancelledError when the stop was
// requested (aborting the reply, killing the process, dropping the timer), and
// reports a time-out through its return value.
namespace vellora::wait {

enum class Outcome { finished, timedOut, failedToStart };

// Waits for `reply` to finish. On stop the reply is aborted and
// CancelledError is thrown. On time-out the reply is aborted and
// Outcome::timedOut returned. A zero timeout means no time limit.
QCoro::Task<Outcome> forReply(QNetworkReply* reply, std::stop_token stop,
                              std::chrono::milliseconds timeout = std::chrono::milliseconds::zero());

// Waits for a started `process` to exit. On stop or time-out the process (and
// its process group) is killed and reaped before this returns or throws. A
// program that could not be started ends the wait with Outcome::failedToStart
// (QProcess reports no exit for it).
QCoro::Task<Outcome> forProcess(QProcess* process, std::stop_token stop,
                                std::chrono::milliseconds timeout = std::chrono::milliseconds::zero());

// Sleeps (a negative duration as zero); throws CancelledError as soon as the
// stop is requested.
QCoro::Task<> sleepFor(std::chrono::milliseconds duration, std::stop_token stop);

// Throws CancelledError when the stop was requested.
void throwIfStopped(const std::stop_token& stop);

} // namespace vellora::wait
