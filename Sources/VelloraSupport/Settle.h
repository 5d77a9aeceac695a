#pragma once

#include "VelloraSupport/WorkOutcome.h"

#include <QCoro/QCoroTask>

#include <coroutine>
#include <type_traits>
#include <utility>

namespace vellora {

namespace detail {

// Awaits a task as a plain co_await would and hands the coroutine the
// outcome instead of rethrowing it. It holds only the task's awaiter (a
// coroutine handle), so a copy or an extra destruction by GCC 12 inside the
// co_await expression is harmless.
template <typename T>
class SettleAwaiter {
public:
    explicit SettleAwaiter(const QCoro::Task<T>& work) : m_work(work.operator co_await()) {}

    bool await_ready() const noexcept { return m_work.await_ready(); }
    void await_suspend(std::coroutine_handle<> awaiting) noexcept { m_work.await_suspend(awaiting); }
    WorkOutcome<T> await_resume() noexcept {
        WorkOutcome<T> outcome;
        const auto resume = [this]() -> decltype(auto) { return m_work.await_resume(); };
        outcome.capture(resume);
        return outcome;
    }

private:
    decltype(std::declval<const QCoro::Task<T>&>().operator co_await()) m_work;
};

} // namespace detail

// `co_await settle(task)` waits for the task and never throws: the outcome
// holds the task's value or the exception it ended with, for the code after
// the await. That is where a coroutine first checks that its object still
// exists, and where it may co_await again (a catch handler may not). Name
// the task as a local first: GCC 12 mishandles temporaries built inside a
// co_await expression.
template <typename T>
detail::SettleAwaiter<T> settle(const QCoro::Task<T>& work) {
    static_assert(std::is_trivially_destructible_v<detail::SettleAwaiter<T>>);
    return detail::SettleAwaiter<T>(work);
}
template <typename T>
void settle(QCoro::Task<T>&& work) = delete;

} // namespace vellora
