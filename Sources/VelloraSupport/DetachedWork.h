#pragma once

#include "VelloraSupport/WorkOutcome.h"

#include <QFuture>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroTask>

#include <memory>
#include <type_traits>

namespace vellora {

// Runs blocking work (journal files, hashing, exports) on a pool thread at
// the given priority and resumes the awaiting coroutine on its own thread
// with the result or the exception the work threw. Not a coroutine itself:
// the work and what it captures never live in a coroutine frame.
template <typename F>
auto detachedWork(QThread::Priority priority, F work) -> QCoro::Task<std::invoke_result_t<F>> {
    using T = std::invoke_result_t<F>;
    auto outcome = std::make_shared<WorkOutcome<T>>();
    QFuture<void> future = QtConcurrent::run([outcome, priority, work = std::move(work)]() mutable {
        QThread* thread = QThread::currentThread();
        const QThread::Priority before = thread->priority();
        if (before != QThread::InheritPriority) thread->setPriority(priority);
        outcome->capture(work);
        if (before != QThread::InheritPriority) thread->setPriority(before);
    });
    return awaitOutcome<T>(std::move(future), std::move(outcome));
}

// The priorities of the recording's background work.
inline constexpr QThread::Priority userInitiated = QThread::HighPriority;
inline constexpr QThread::Priority utility = QThread::LowPriority;

} // namespace vellora
