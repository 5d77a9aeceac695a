/*
 * Hands audio events from a producer to a consuming coroutine in the order they were yielded,
 * through a locked queue and a queued wake-up signal.
 */
#include "VelloraProduct/LocalTalk/LocalTalkEventStream.h"

#include <QMetaObject>
#include <QCoro/QCoroSignal>

namespace vellora {

void LocalTalkEventStream::yield(TalkAudioEvent event) {
    {
        std::lock_guard lock(m_lock);
        if (m_finished) return;
        m_pending.push_back(std::move(event));
    }
    // Queued: the consumer wakes on its own thread, never on the producer's.
    QMetaObject::invokeMethod(this, &LocalTalkEventStream::arrived, Qt::QueuedConnection);
}

void LocalTalkEventStream::finish() {
    {
        std::lock_guard lock(m_lock);
        if (m_finished) return;
        m_finished = true;
    }
    QMetaObject::invokeMethod(this, &LocalTalkEventStream::arrived, Qt::QueuedConnection);
}

QCoro::Task<std::optional<TalkAudioEvent>> LocalTalkEventStream::next() {
    for (;;) {
        {
            std::lock_guard lock(m_lock);
            if (!m_pending.empty()) {
                TalkAudioEvent event = std::move(m_pending.front());
                m_pending.pop_front();
                co_return event;
            }
            // Tested after the queue, so events yielded before finish() are still delivered.
            if (m_finished) co_return std::nullopt;
        }
        // The wake-up is posted to this object's thread, so a next() running there is already
        // waiting when it arrives; the loop then looks again.
        co_await qCoro(this, &LocalTalkEventStream::arrived);
    }
}

} // namespace vellora
