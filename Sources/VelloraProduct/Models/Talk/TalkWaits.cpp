/*
 * Carries peer events from any thread to a single reader on the main thread. Events wait in a
 * queue, and a reader that finds it empty parks one wakeup for push or finish to fire.
 */
#include "VelloraProduct/Models/Talk/TalkWaits.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace vellora {

LiveVoicePeer::EventHandler TalkEventFeed::handler() {
    // Held weakly, so events arriving after the feed is gone are ignored.
    std::weak_ptr<TalkEventFeed> weak = weak_from_this();
    return [weak](const LiveVoicePeerEvent& event) {
        // A queued invocation per event keeps one thread's events in order.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, event] {
                if (auto feed = weak.lock()) feed->push(event);
            },
            Qt::QueuedConnection);
    };
}

void TalkEventFeed::push(LiveVoicePeerEvent event) {
    if (m_finished) return;
    m_queue.push_back(std::move(event));
    // The slot is emptied first, since a reader resumed inside fire may park a new wakeup there.
    if (m_waiting) Wakeup::fire(std::exchange(m_waiting, {}), Wakeup::Resume::now);
}

void TalkEventFeed::finish() {
    m_finished = true;
    if (m_waiting) Wakeup::fire(std::exchange(m_waiting, {}), Wakeup::Resume::later);
}

QCoro::Task<std::optional<LiveVoicePeerEvent>> TalkEventFeed::next(std::shared_ptr<TalkEventFeed> self) {
    // Checked again after each wake, because finish wakes the reader without adding an event.
    while (self->m_queue.empty()) {
        if (self->m_finished) co_return std::nullopt;
        auto wakeup = Wakeup::make();
        self->m_waiting = wakeup;
        auto awaiter = Wakeup::wait(wakeup);
        co_await awaiter;
    }
    LiveVoicePeerEvent event = std::move(self->m_queue.front());
    self->m_queue.pop_front();
    co_return event;
}

} // namespace vellora
