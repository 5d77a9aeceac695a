#pragma once

#include <QFuture>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace vellora {

template <typename T>
struct DetachedOutcome {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
};

template <typename T>
QCoro::Task<T> awaitDetached(QFuture<void> future, std::shared_ptr<DetachedOutcome<T>> outcome) {
    co_await future;
    if (outcome->error) std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>) co_return std::move(*outcome->value);
}

// Runs blocking work (journal files, hashing, exports) on a pool thread at
// the given priority and resumes the awaiting coroutine on its own thread
// with the result or the exception the work threw. Not a coroutine itself:
// the work and what it captures never live in a coroutine frame.
template <typename F>
auto detachedWork(QThread::Priority priority, F work) -> QCoro::Task<std::invoke_result_t<F>> {
    using T = std::invoke_result_t<F>;
    auto outcome = std::make_shared<DetachedOutcome<T>>();
    QFuture<void> future = QtConcurrent::run([outcome, priority, work = std::move(work)]() mutable {
        QThread* thread = QThread::currentThread();
        const QThread::Priority before = thread->priority();
        if (before != QThread::InheritPriority) thread->setPriority(priority);
        try {
            if constexpr (std::is_void_v<T>) {
                work();
            } else {
                outcome->value.emplace(work());
            }
        } catch (...) {
            outcome->error = std::current_exception();
        }
        if (before != QThread::InheritPriority) thread->setPriority(before);
    });
    return awaitDetached<T>(std::move(future), std::move(outcome));
}

// The priorities of the recording's background work.
inline constexpr QThread::Priority userInitiated = QThread::HighPriority;
inline constexpr QThread::Priority utility = QThread::LowPriority;

} // namespace vellora
