#pragma once

#include "VelloraCaptureIntegration/TalkAudioRecords.h"

#include <QByteArray>
#include <QUuid>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <stop_token>

namespace vellora {

class CaptureAudioJournal;

// A duplex audio source of one talk epoch: it records the user into the
// epoch's journal, cuts utterances, reports levels, and plays spoken answers
// in generations. Events arrive on the source's own serial delivery queue,
// one at a time, numbered from 1. Failures are VoiceCaptureError, the file
// layer's errors, or CancelledError (for `play` when `stop` is requested).
class TalkAudioSession {
public:
    using EventHandler = std::function<void(const TalkAudioEvent&)>;

    virtual ~TalkAudioSession() = default;

    virtual QCoro::Task<> start() = 0;
    virtual QCoro::Task<> stop() = 0;
    virtual QCoro::Task<> setMuted(bool muted) = 0;
    virtual QCoro::Task<QUuid> beginPlaybackGeneration() = 0;
    virtual QCoro::Task<> cancelPlayback(QUuid generation) = 0;
    virtual QCoro::Task<TalkPlaybackReceipt> play(QByteArray pcm16LE, double sampleRate, int channels, QUuid generation,
                                                  std::stop_token stop = {}) = 0;
};

// How local talk makes the source of an epoch (the default makes the
// microphone engine; tests give a file-fed one).
using TalkAudioFactory = std::function<std::unique_ptr<TalkAudioSession>(std::shared_ptr<CaptureAudioJournal> journal,
                                                                         QUuid epochID, TalkAudioSession::EventHandler onEvent)>;

} // namespace vellora
