#include "VelloraSupport/TaskHandle.h"

#include "VelloraSupport/OneShotLatch.h"

namespace vellora {

struct TaskHandle::State {
    std::stop_source stop;
    bool finished = false;
    OneShotLatch done;
};

TaskHandle TaskHandle::start(std::function<QCoro::Task<>(std::stop_token)> body) {
    TaskHandle handle;
    handle.m_state = std::make_shared<State>();
    // The frame holds the state and the body, so both outlive the handle.
    [](std::shared_ptr<State> state, std::function<QCoro::Task<>(std::stop_token)> body) -> QCoro::Task<> {
        try {
            co_await body(state->stop.get_token());
        } catch (...) {
            // The body reports its own outcome; nothing escapes to the event loop.
        }
        state->finished = true;
        state->done.open();
    }(handle.m_state, std::move(body));
    return handle;
}

void TaskHandle::cancel() noexcept {
    if (m_state) m_state->stop.request_stop();
}
bool TaskHandle::isRunning() const noexcept { return m_state && !m_state->finished; }
bool TaskHandle::isCancelled() const noexcept { return m_state && m_state->stop.stop_requested(); }
std::stop_token TaskHandle::token() const noexcept { return m_state ? m_state->stop.get_token() : std::stop_token{}; }

QCoro::Task<> TaskHandle::finished() const {
    auto state = m_state;
    if (!state || state->finished) co_return;
    co_await state->done.wait();
}

} // namespace vellora
