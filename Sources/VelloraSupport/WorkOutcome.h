#pragma once

#include <QFuture>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace vellora {

// What work run on another thread leaves for the coroutine that awaits it:
// its value (a flag for void work) or the exception it threw.
template <typename T>
struct WorkOutcome {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;

    // Runs `work` on the calling thread and keeps what it returned or threw.
    template <typename F>
    void capture(F& work) noexcept {
        try {
            if constexpr (std::is_void_v<T>) {
                work();
            } else {
                value.emplace(work());
            }
        } catch (...) {
            error = std::current_exception();
        }
    }
};

// Resumes the awaiting coroutine on its own thread once `done` finished,
// with the outcome's value or its exception rethrown.
template <typename T>
QCoro::Task<T> awaitOutcome(QFuture<void> done, std::shared_ptr<WorkOutcome<T>> outcome) {
    co_await done;
    if (outcome->error) std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>) co_return std::move(*outcome->value);
}

} // namespace vellora
