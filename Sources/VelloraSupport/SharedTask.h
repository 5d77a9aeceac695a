#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vellora {

// Signals the end of a shared task to its waiters.
class SharedTaskNotifier : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void finished();
};

// One running piece of work whose result several callers await: the work
// starts once, every `result()` completes with the same value or rethrows the
// same error. Copies share the work; two copies are the same task exactly
// when `sameAs` says so. Main thread only.
template <typename T>
class SharedTask {
public:
    SharedTask() = default;

    // Starts `work()` at once; it runs until its first suspension.
    static SharedTask start(std::function<QCoro::Task<T>()> work) {
        SharedTask task;
        task.m_state = std::make_shared<State>();
        run(task.m_state, std::move(work));
        return task;
    }

    bool isValid() const noexcept { return m_state != nullptr; }
    bool isFinished() const noexcept { return m_state && m_state->finished; }
    bool sameAs(const SharedTask& other) const noexcept { return m_state == other.m_state; }

    // Completes with the work's value, or rethrows its error.
    QCoro::Task<T> result() const {
        auto state = m_state;
        while (!state->finished) co_await qCoro(&state->notifier, &SharedTaskNotifier::finished);
        if (state->error) std::rethrow_exception(state->error);
        // Through a const reference: a non-const lvalue would bind to the
        // task promise's forwarding `return_value`, which moves from it and
        // leaves the next caller an emptied value.
        const T& shared = *state->value;
        co_return shared;
    }

private:
    struct State {
        bool finished = false;
        std::optional<T> value;
        std::exception_ptr error;
        SharedTaskNotifier notifier;
    };

    // The frame owns the state and the work, so both outlive every copy.
    static QCoro::Task<> run(std::shared_ptr<State> state, std::function<QCoro::Task<T>()> work) {
        try {
            state->value.emplace(co_await work());
        } catch (...) {
            state->error = std::current_exception();
        }
        state->finished = true;
        Q_EMIT state->notifier.finished();
    }

    std::shared_ptr<State> m_state;
};

} // namespace vellora
