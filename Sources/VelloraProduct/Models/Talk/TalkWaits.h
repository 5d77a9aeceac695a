#pragma once

#include "VelloraRealtimeVoiceIntegration/LiveVoicePeer.h"
#include "VelloraSupport/Wakeup.h"

#include <QCoro/QCoroTask>
#include <deque>
#include <memory>
#include <optional>

namespace vellora {

// One wait answered exactly once: the first `resume` wins, later ones do
// nothing; the waiter resumes on a later pass of the main loop. Hold it by
// shared_ptr. Main thread.
template <typename T>
class TalkSingleResume {
public:
    static std::shared_ptr<TalkSingleResume> make() { return std::make_shared<TalkSingleResume>(); }

    bool answered() const noexcept { return m_value.has_value(); }
    void resume(T value) {
        if (m_value) return;
        m_value.emplace(std::move(value));
        Wakeup::fire(m_wakeup);
    }
    static QCoro::Task<T> wait(std::shared_ptr<TalkSingleResume> self) {
        auto awaiter = Wakeup::wait(self->m_wakeup);
        co_await awaiter;
        const T& value = *self->m_value; // copied: a non-const lvalue would be moved out
        co_return value;
    }

private:
    std::shared_ptr<Wakeup> m_wakeup = Wakeup::make();
    std::optional<T> m_value;
};

// The FIFO of one voice connection's peer events: the peer's threads post
// each event onto the main thread, where it is queued in arrival order; one
// coroutine takes them one at a time. Main thread, but for `handler`.
class TalkEventFeed : public std::enable_shared_from_this<TalkEventFeed> {
public:
    static std::shared_ptr<TalkEventFeed> make() { return std::make_shared<TalkEventFeed>(); }

    // The handler given to the peer: callable from any thread; it queues an
    // invocation onto the main thread that appends the event.
    LiveVoicePeer::EventHandler handler();

    void push(LiveVoicePeerEvent event);
    // Later events are dropped; the reader ends after the queued ones.
    void finish();
    bool isFinished() const noexcept { return m_finished; }
    // The next event in arrival order, or none once finished and drained.
    static QCoro::Task<std::optional<LiveVoicePeerEvent>> next(std::shared_ptr<TalkEventFeed> self);

private:
    std::deque<LiveVoicePeerEvent> m_queue;
    bool m_finished = false;
    std::shared_ptr<Wakeup> m_waiting;
};

} // namespace vellora
