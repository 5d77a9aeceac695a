#pragma once

#include "VelloraCaptureIntegration/TalkAudioRecords.h"

#include <QObject>
#include <QCoro/QCoroTask>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace vellora {

class OneShotLatch;

// The feed of one conversation's audio events to the main thread: the audio
// source yields from its own delivery queue, one consumer on the main thread
// takes them in order, and finishing the feed ends that consumer once the
// events yielded before are taken.
class LocalTalkEventStream : public QObject {
    Q_OBJECT
public:
    LocalTalkEventStream() = default;

    // Any thread. Ignored once the stream is finished.
    void yield(TalkAudioEvent event);
    // Any thread; a second call does nothing.
    void finish();

    // Main thread: the next event, or none once the stream is finished and
    // drained.
    QCoro::Task<std::optional<TalkAudioEvent>> next();

private:
    void wake();

    std::mutex m_lock;
    std::deque<TalkAudioEvent> m_pending;
    bool m_finished = false;
    // Main thread: the latch the consumer waits on, if it waits.
    std::shared_ptr<OneShotLatch> m_waiter;
};

} // namespace vellora
