#pragma once

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <stop_token>

namespace vellora {

// The running work of a model: a started coroutine plus the stop source that
// cancels it. Cancelling only requests the stop; every long wait of the work
// (see Cancellation.h) aborts on it. Destroying or replacing the handle
// cancels the work. The coroutine keeps running until it notices the stop;
// it must not touch its owner after a stop without checking.
class TaskHandle {
public:
    TaskHandle() = default;
    ~TaskHandle() { cancel(); }
    TaskHandle(TaskHandle&& other) noexcept = default;
    TaskHandle& operator=(TaskHandle&& other) noexcept {
        if (this != &other) {
            cancel();
            m_state = std::move(other.m_state);
        }
        return *this;
    }
    TaskHandle(const TaskHandle&) = delete;
    TaskHandle& operator=(const TaskHandle&) = delete;

    // Starts `body(token)` at once; it runs until its first suspension before
    // start returns.
    static TaskHandle start(std::function<QCoro::Task<>(std::stop_token)> body);

    void cancel() noexcept;
    bool isRunning() const noexcept;
    bool isCancelled() const noexcept;
    std::stop_token token() const noexcept;

    // Completes when the body has returned (at once when nothing runs).
    QCoro::Task<> finished() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace vellora
