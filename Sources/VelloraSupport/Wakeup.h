#pragma once

#include <QCoreApplication>
#include <coroutine>
#include <memory>
#include <utility>

namespace vellora {

// A one-shot rendezvous on the main thread: one coroutine awaits it, and
// `fire` resumes that coroutine on the next pass of the event loop (never
// inside the caller), or at once with `Resume::now`. Firing before the wait
// makes the wait complete at once; later fires do nothing. Hold it by
// shared_ptr, so that neither side outlives the state it shares.
class Wakeup {
public:
    enum class Resume { later, now };

    static std::shared_ptr<Wakeup> make() { return std::make_shared<Wakeup>(); }

    bool fired() const noexcept { return m_fired; }

    static void fire(const std::shared_ptr<Wakeup>& wakeup, Resume when = Resume::later) {
        if (wakeup->m_fired) return;
        wakeup->m_fired = true;
        std::coroutine_handle<> handle = std::exchange(wakeup->m_waiting, {});
        if (!handle) return;
        if (when == Resume::now)
            handle.resume();
        else
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }

    struct Awaiter {
        std::shared_ptr<Wakeup> wakeup;
        bool await_ready() const noexcept { return wakeup->m_fired; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { wakeup->m_waiting = handle; }
        void await_resume() const noexcept {}
    };
    static Awaiter wait(std::shared_ptr<Wakeup> wakeup) { return Awaiter{std::move(wakeup)}; }

private:
    bool m_fired = false;
    std::coroutine_handle<> m_waiting;
};

} // namespace vellora
