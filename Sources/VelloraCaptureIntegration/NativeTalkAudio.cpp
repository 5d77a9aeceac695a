/*
 * Runs one talk session in both directions at once. Microphone buffers are checked and copied in
 * the engine's tap, then converted and appended to the pipeline on the delivery queue. Spoken
 * sections go from `play` through preparation to the control queue, and the playback fence is
 * asked again at each hop whether the generation and request are still wanted. `stop` and `fail`
 * share one order: shut admission and fence, tear the engine down on control, then finish the
 * journal on delivery. An object starts once; after `stopEngine` it stays stopped.
 */
#include "VelloraCaptureIntegration/NativeTalkAudio.h"

#include "VelloraCaptureIntegration/AudioRouteSnapshot.h"
#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraCaptureIntegration/CapturedBuffer.h"
#include "VelloraCaptureIntegration/QtTalkAudioEngine.h"
#include "VelloraCaptureIntegration/TalkPlaybackPCM.h"
#include "VelloraCaptureIntegration/TalkSourcePipeline.h"
#include "VelloraCaptureIntegration/VoiceCaptureError.h"
#include "VelloraCaptureIntegration/VoicePCMConverter.h"
#include "VelloraSupport/Cancellation.h"

#include <QFuture>
#include <QFutureInterface>
#include <QTimer>
#include <QCoro/QCoroFuture>

#include <cmath>
#include <cstring>

namespace vellora {

namespace {

// The tap size asked of the engine. The client format keeps the input's rate, so 480 frames last
// 10 ms at 48 kHz but 30 ms at 16 kHz.
constexpr int framesPerBuffer = 480;
constexpr qint64 maximumFrames = TalkAudioEngine::maximumTapFrames;

[[noreturn]] void refuse(const char* sentence) { throw VoiceCaptureError(QString::fromUtf8(sentence)); }

// Both ends count as in range: 8'000 and 192'000 pass, 7'999 does not.
bool rateInRange(double rate) { return std::isfinite(rate) && rate >= 8'000 && rate <= 192'000; }

} // namespace

namespace TalkInputPCM {

void validateShape(const QAudioFormat& format, const char* data, qsizetype bytes) {
    // Zero for a format without a known sample type or channels; the guarded division then yields
    // zero frames, which is refused below.
    const int bytesPerFrame = format.bytesPerFrame();
    // The division drops a partial frame, and the byte comparison further down finds it: 10 bytes
    // of mono float give 2 frames, 2 * 4 is 8, so the buffer is refused as incomplete.
    const qint64 frames = bytesPerFrame > 0 ? bytes / bytesPerFrame : 0;
    // Qt's buffers are interleaved: one buffer holding every channel.
    if (frames < 1 || frames > maximumFrames || bytesPerFrame < 1 || bytesPerFrame > 64)
        refuse("The microphone supplied an invalid Talk audio buffer.");
    if (data == nullptr || bytes != frames * bytesPerFrame) refuse("The microphone supplied incomplete Talk audio.");
}

// Reads every float sample, so it belongs on the delivery queue; the tap itself calls just
// `validateShape`.
void validateFinite(const QAudioFormat& format, const char* data, qsizetype bytes) {
    validateShape(format, data, bytes);
    if (data == nullptr) refuse("Missing Talk audio samples.");
    switch (format.sampleFormat()) {
    case QAudioFormat::Float:
        for (qsizetype i = 0; i + 4 <= bytes; i += 4) {
            float value;
            // Copied out rather than cast, because a `char` buffer promises no alignment for
            // `float`.
            std::memcpy(&value, data + i, 4);
            if (!std::isfinite(value)) refuse("The microphone supplied invalid Talk audio samples.");
        }
        return;
    // Every bit pattern of an integer sample is a finite number, so there is nothing to scan.
    case QAudioFormat::Int16:
    case QAudioFormat::Int32:
        return;
    case QAudioFormat::UInt8:
    case QAudioFormat::Unknown:
    case QAudioFormat::NSampleFormats:
        break;
    }
    refuse("The microphone supplied an unsupported Talk sample format.");
}

} // namespace TalkInputPCM

namespace TalkVoiceProcessingFormat {

QAudioFormat client(const QAudioFormat& input, const QAudioFormat& output) {
    if (!rateInRange(input.sampleRate()) || !rateInRange(output.sampleRate()) || input.channelCount() < 1
        || output.channelCount() < 1)
        refuse("The selected input and output cannot share a voice-processing format. Choose another audio route.");
    QAudioFormat format;
    format.setSampleRate(input.sampleRate());
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    return format;
}

} // namespace TalkVoiceProcessingFormat

// The one-shot resumption of a waiting `play` call.
struct NativeTalkAudio::Completion {
    // Guards the outcome, which control, preparation and delivery-side teardown may all try to
    // set. The first `resume` or `fail` wins and later ones are dropped, so exactly one of
    // `receipt` and `error` is filled.
    std::mutex lock;
    bool done = false;
    std::optional<TalkPlaybackReceipt> receipt;
    std::exception_ptr error;
    QFutureInterface<void> promise;

    // Puts the future in the running state, so that `play` waits until `reportFinished`.
    Completion() { promise.reportStarted(); }
    void resume(const TalkPlaybackReceipt& value) {
        std::lock_guard guard(lock);
        if (done) return;
        done = true;
        // Stored before the future finishes, because `play` reads the outcome without the lock as
        // soon as it wakes.
        receipt = value;
        promise.reportFinished();
    }
    void fail(std::exception_ptr failure) {
        std::lock_guard guard(lock);
        if (done) return;
        done = true;
        error = std::move(failure);
        promise.reportFinished();
    }
};

NativeTalkAudio::NativeTalkAudio(std::shared_ptr<CaptureAudioJournal> journal, QUuid epochID, EventHandler onEvent,
                                 TalkAudioEngineFactory engine)
    : m_journal(std::move(journal)), m_epochID(epochID), m_engineFactory(std::move(engine)) {
    // An empty factory selects the Qt engine; a caller may pass its own engine instead.
    if (!m_engineFactory) m_engineFactory = [] { return makeQtTalkAudioEngine(); };
    std::weak_ptr<bool> alive = m_alive;
    m_source = std::make_unique<TalkSourcePipeline>(
        m_journal, m_epochID, std::move(onEvent),
        [this, alive] {
            // The callback holds a weak reference to `m_alive`, which the destructor resets; after
            // that the speech callbacks do nothing.
            if (alive.expired()) return;
            // Barge-in: the sounding section ends before the speech is journaled.
            m_fence.setSpeechActive(true);
            // The onset waits here until the player has stopped and the interrupted `play` has its
            // receipt. Were the control queue ever to wait on the delivery queue, the two would
            // block each other at this point.
            m_control.runBlocking([this] { interruptPlayer(); });
        },
        [this, alive](bool active) {
            if (!alive.expired()) m_fence.setSpeechActive(active);
        });
}

NativeTalkAudio::~NativeTalkAudio() {
    // Later steps rely on this one: it ends the tap and sets `m_stopped`, so a section still being
    // prepared is turned away when it reaches `schedule`.
    m_control.runBlocking([this] { stopEngine(); });
    m_preparation.runBlocking([] {});
    // The queues are drained in the order a late failure travels. A buffer that fails here posts a
    // teardown to control, which the next line runs; that teardown posts the journal's finish back
    // to delivery, where it runs ahead of the reset of `m_alive`.
    m_delivery.runBlocking([] {});
    m_control.runBlocking([] {});
    m_delivery.runBlocking([this] { m_alive.reset(); });
    m_control.runBlocking([] {});
    m_journal->abandon();
}

// Returns a copy taken under the lock, since `fail` may write the message from another thread.
std::optional<QString> NativeTalkAudio::recordedFailure() const {
    std::lock_guard guard(m_stateLock);
    return m_failure;
}

QCoro::Task<> NativeTalkAudio::start() {
    co_await m_control.run([this] { startOnControl(); });
}

void NativeTalkAudio::startOnControl() {
    QElapsedTimer clock;
    clock.start();
    try {
        if (m_started || m_stopped) refuse("Start a new Talk audio source to resume this session.");
        // Set before the engine exists and never cleared, so a start that fails also uses up the
        // object.
        m_started = true;
        AudioRouteSnapshot::current().log(m_log, QStringLiteral("talk start"));
        m_engine = m_engineFactory();
        const MicrophoneAccess access = m_engine->access();
        if (access != MicrophoneAccess::allowed) {
            // The logged words are not quite the enumerator names: `notRequested` is written as
            // "notDetermined".
            const QString word = access == MicrophoneAccess::denied         ? QStringLiteral("denied")
                                 : access == MicrophoneAccess::restricted   ? QStringLiteral("restricted")
                                 : access == MicrophoneAccess::notRequested ? QStringLiteral("notDetermined")
                                                                            : QStringLiteral("unknown");
            m_log.error("Talk start refused: microphone permission=", Public(word));
            refuse("Allow microphone access in Settings to talk to your notes.");
        }
        {
            const QString input = diagnosticSummary(m_engine->inputFormat());
            const QString output = diagnosticSummary(m_engine->outputFormat());
            m_log.info("Talk hardware formats before voice processing: input=", Public(input), " output=", Public(output));
        }
        m_engine->enableVoiceProcessing();
        // Asked here and again once the engine runs. Without echo cancellation the player's own
        // sound could come back through the microphone, be taken for speech and cut the answer
        // off.
        if (!m_engine->isVoiceProcessingActive())
            refuse("This audio route cannot provide echo cancellation. Choose another input and output in Settings.");
        {
            const QString input = diagnosticSummary(m_engine->inputFormat());
            const QString output = diagnosticSummary(m_engine->outputFormat());
            m_log.info("Talk voice-processing formats: input=", Public(input), " output=", Public(output));
        }
        // Built from the formats read after voice processing was enabled, not from those logged
        // before it.
        const QAudioFormat client = TalkVoiceProcessingFormat::client(m_engine->inputFormat(), m_engine->outputFormat());
        const QString clientSummary = diagnosticSummary(client);
        m_log.info("Talk client format ", Public(clientSummary), " epoch=", Hashed(m_epochID));
        m_inputFormat = client;
        m_converter = std::make_unique<VoicePCMConverter>(client);
        bool muted;
        {
            std::lock_guard guard(m_stateLock);
            // Under the state lock because `receive` reads it on the engine's thread; the other
            // format copy, `m_inputFormat`, belongs to the control queue.
            m_admittedFormat = client;
            // `setMuted` records its wish even when its request is refused, so a mute asked for
            // before the start is honoured here.
            muted = m_desiredMuted;
        }
        m_engine->useClientFormat(client);
        m_engine->setInputMuted(muted);
        m_engine->installTap(framesPerBuffer, [this](const char* data, qsizetype bytes, const QAudioFormat& format) {
            receive(data, bytes, format);
        });
        // Set after the installation has succeeded, so `stopEngine` does not remove a tap that was
        // never installed.
        m_tapInstalled = true;
        // Both directions must run in the client format. `receive` compares each buffer with it,
        // so an engine that kept another format would fail the session on its first admitted
        // buffer.
        if (m_engine->inputFormat() != client || m_engine->outputFormat() != client)
            refuse("The selected audio route cannot share an echo-cancelled input and output format.");
        m_engine->start();
        if (!m_engine->isVoiceProcessingActive()) refuse("Echo cancellation stopped while starting Talk. Your source was kept.");
        // Installed after the engine has started. A route change before this point is caught by
        // the comparison that follows and refuses the start; a later one ends the running session
        // through `fail`.
        m_engine->setConfigurationChangeHandler(
            [this] { fail(QStringLiteral("The audio connection changed. Resume Talk with the new route from Sessions.")); });
        if (!m_engine->isRunning() || m_engine->inputFormat() != client || m_engine->outputFormat() != client)
            refuse("The audio route changed while starting Talk. Resume with the new route.");
        {
            std::lock_guard guard(m_stateLock);
            // Read a second time, since `setMuted` may have changed the wish from another thread
            // while the engine was starting.
            muted = m_desiredMuted;
        }
        // Admission opens last, when the converter, the admitted format and the engine are all in
        // place.
        m_admission.setAccepting(!muted);
    } catch (const std::exception& error) {
        // Taken before the teardown, so the logged time covers the failed start alone.
        const qint64 elapsed = clock.elapsed();
        m_log.error("Talk start failed after ", Public(elapsed), " ms: ", ErrorValue(error, true));
        stopEngine();
        throw;
    }
    const qint64 elapsed = clock.elapsed();
    m_log.notice("Talk engine running after ", Public(elapsed), " ms; echo cancellation on");
}

// Runs on the control queue and may run more than once, from a failed start, `fail`, `stop` and
// the destructor; a repeat finds no section and no engine and changes nothing.
void NativeTalkAudio::stopEngine() {
    m_stopped = true;
    // Shut before the engine is touched, so buffers that arrive during the teardown are not
    // queued.
    m_admission.setAccepting(false);
    m_fence.clear();
    // Must come before the engine is released: the receipt of a cut-off section needs the engine's
    // sample time and latency.
    interruptPlayer();
    if (m_engine) {
        // Cleared before the stop, so that closing the engine is not itself reported as a changed
        // connection.
        m_engine->setConfigurationChangeHandler(nullptr);
        if (m_tapInstalled) m_engine->removeTap();
        m_tapInstalled = false;
        m_engine->stop();
        m_engine.reset();
    }
}

// Called by the engine's tap. It checks and copies only; conversion and journaling happen later in
// `deliver`, so slow storage does not hold up the audio thread.
void NativeTalkAudio::receive(const char* data, qsizetype bytes, const QAudioFormat& format) {
    TalkInputAdmission::Result result;
    try {
        // Checked, copied and handed to the delivery queue under the
        // admission's lock (and the state lock inside it).
        result = m_admission.admit([&] {
            std::optional<QAudioFormat> admitted;
            {
                std::lock_guard guard(m_stateLock);
                admitted = m_admittedFormat;
            }
            const int bytesPerFrame = format.bytesPerFrame();
            const qint64 frames = bytesPerFrame > 0 ? bytes / bytesPerFrame : 0;
            // The buffer must match the client format exactly. A device that switches from 48 to
            // 44.1 kHz midway is refused here rather than converted with the wrong rate.
            if (!admitted || *admitted != format || frames < 1 || frames > maximumFrames || !rateInRange(format.sampleRate())
                || format.channelCount() != 1)
                refuse("The audio device supplied invalid Talk input. Your source was kept.");
            TalkInputPCM::validateShape(format, data, bytes);
            CapturedBuffer copy = CapturedBuffer::copying(format, format, data, bytes);
            // Each buffer posted here takes one place in the admission, which `deliver` gives back
            // with `done`.
            m_delivery.post([this, copy = std::move(copy)] { deliver(copy); });
        });
    } catch (const std::exception& error) {
        // Called after `admit` has returned, because `fail` shuts the same admission whose lock
        // was held during the checks.
        fail(sentenceOf(error));
        return;
    }
    // An overflow ends the session instead of skipping one buffer, so the journal does not go on
    // past a gap.
    if (result == TalkInputAdmission::Result::overflow) fail(m_admission.overflowMessage());
}

void NativeTalkAudio::deliver(const CapturedBuffer& buffer) {
    try {
        // The converter is gone after a stop or failure, and after a mute request that failed
        // between dropping the old one and making the new.
        if (!m_converter) refuse("Talk input conversion is unavailable.");
        TalkInputPCM::validateFinite(buffer.format, buffer.bytes.constData(), buffer.bytes.size());
        m_source->append(m_converter->convert(buffer));
    } catch (const std::exception& error) {
        fail(sentenceOf(error));
    }
    // Outside the `try`, so a refused buffer frees its place too; otherwise repeated refusals
    // would use up the admission.
    m_admission.done();
}

// May be called from the tap, the delivery queue or the engine's change handler. It therefore
// posts its work and waits for nothing, as a caller may already be on one of the queues.
void NativeTalkAudio::fail(const QString& message) {
    {
        std::lock_guard guard(m_stateLock);
        // The first failure stands: later ones neither replace the message nor post a second
        // teardown.
        if (m_failure) return;
        m_failure = message;
    }
    m_log.error("Talk audio failed: ", Public(message));
    m_admission.setAccepting(false);
    m_fence.clear();
    m_control.post([this, message] {
        stopEngine();
        // Posted once the engine has stopped, so it lands behind the buffers already admitted,
        // which are still converted and appended before the journal is finished.
        m_delivery.post([this, message] {
            try {
                m_source->finish(TalkUtteranceEnd::interrupted);
                m_journal->finish();
            } catch (...) {
                m_journal->abandon();
            }
            m_converter.reset();
            // Sent last, and also after an abandoned journal, so whoever hears of the failure
            // finds the journal already closed.
            m_source->sendFailure(message);
        });
    });
}

QCoro::Task<> NativeTalkAudio::stop() {
    // Shut on the caller's thread at once, without waiting for work already on the control queue.
    m_admission.setAccepting(false);
    m_fence.clear();
    co_await m_control.run([this] { stopEngine(); });
    // Queued after the engine is down, so the buffers admitted earlier are converted before the
    // converter is drained.
    co_await m_delivery.run([this] { stopOnDelivery(); });
}

void NativeTalkAudio::stopOnDelivery() {
    try {
        // The converter may still hold the last samples. They are appended unless a failure is
        // recorded, in which case the journal is finished or about to be.
        if (m_converter && !recordedFailure()) m_source->append(m_converter->drain());
        m_converter.reset();
        m_source->finish(TalkUtteranceEnd::stopped);
        m_journal->finish();
        const qint64 total = m_source->totalBytes();
        // One second is 24'000 mono samples of two bytes, so 96'000 bytes are logged as 2.0
        // seconds.
        const double seconds = static_cast<double>(total) / 48'000.0;
        const qint64 buffers = m_source->deliveredBuffers();
        const int utterances = m_source->utterances();
        const double peak = m_source->peakLevel();
        m_log.notice("Talk stopped: buffers=", Public(buffers), " bytes=", Public(total), " seconds=", Public(seconds),
                     " utterances=", Public(utterances), " peakRMS=", Public(peak));
        if (total == 0) m_log.error("Talk stopped without any microphone audio");
        // Thrown inside the `try`, so a stop after a failure is logged like any failed stop and
        // hands the caller the sentence of the original failure.
        if (const auto failure = recordedFailure()) throw VoiceCaptureError(*failure);
    } catch (const std::exception& error) {
        m_log.error("Talk stop failed: ", ErrorValue(error, isVoiceCaptureError(error)));
        m_journal->abandon();
        m_converter.reset();
        throw;
    }
}

// Lets the newest mute request win. With `setMuted(true)` as revision 1 and `setMuted(false)`
// right after as revision 2, the first finds 2 and is refused. It reads engine state, so it must
// run on the control queue.
void NativeTalkAudio::checkMuteRequest(int revision) const {
    bool current;
    {
        std::lock_guard guard(m_stateLock);
        current = m_muteRevision == revision && !m_failure;
    }
    if (!current || !m_started || m_stopped || !m_engine || !m_inputFormat)
        refuse("Talk mute changed before this request could finish.");
}

QCoro::Task<> NativeTalkAudio::setMuted(bool muted) {
    int revision;
    {
        std::lock_guard guard(m_stateLock);
        m_desiredMuted = muted;
        revision = ++m_muteRevision;
    }
    m_log.info("Talk mute requested: muted=", Public(muted));
    // Input stays shut from here to the last step, so no new buffer meets the converter while it
    // is replaced.
    m_admission.setAccepting(false);
    const QAudioFormat format = co_await m_control.run([this, revision] {
        checkMuteRequest(revision);
        // Muted even when the request is to unmute; the wanted state is applied at the end, once
        // the converter is new.
        m_engine->setInputMuted(true);
        return *m_inputFormat;
    });
    co_await m_delivery.run([this, format] {
        try {
            // Runs behind the buffers admitted before the request, so they and the converter's
            // remainder still belong to the utterance that ends here.
            if (m_converter) m_source->append(m_converter->drain());
            m_converter.reset();
            m_source->finish(TalkUtteranceEnd::muted);
            m_source->reset();
            // A fresh converter carries no samples from before the mute into the next utterance.
            m_converter = std::make_unique<VoicePCMConverter>(format);
        } catch (const std::exception& error) {
            // Both are needed: `fail` ends the session, and the rethrow tells the caller that the
            // request did not succeed.
            fail(sentenceOf(error));
            throw;
        }
    });
    co_await m_control.run([this, revision, muted] {
        // Checked again because a newer request, a stop or a failure may have come in while the
        // delivery queue worked.
        checkMuteRequest(revision);
        m_engine->setInputMuted(muted);
        m_admission.setAccepting(!muted);
    });
}

QCoro::Task<QUuid> NativeTalkAudio::beginPlaybackGeneration() {
    // The fence moves on before the player is interrupted, so an older section still in
    // preparation is judged against the new generation when it arrives.
    const QUuid generation = m_fence.begin();
    co_await m_control.run([this] { interruptPlayer(); });
    co_return generation;
}

QCoro::Task<> NativeTalkAudio::cancelPlayback(QUuid generation) {
    m_fence.cancel(generation);
    co_await m_control.run([this, generation] {
        // Cancelling an old generation leaves a section of a newer one playing.
        if (m_playing && m_playing->generation == generation) interruptPlayer();
    });
}

QCoro::Task<TalkPlaybackReceipt> NativeTalkAudio::play(QByteArray pcm16LE, double sampleRate, int channels, QUuid generation,
                                                       std::stop_token stop) {
    // Tells sections of one generation apart, so that a late callback or timer of one cannot end
    // the next.
    const QUuid request = QUuid::createUuid();
    std::weak_ptr<bool> alive = m_alive;
    // Runs on the thread that requests the stop, or right here if the stop was requested already.
    // So it only marks the fence and posts; `m_playing` is left to the control queue.
    std::stop_callback onStop(stop, [this, alive, generation, request] {
        if (alive.expired()) return;
        m_fence.cancel(generation, request);
        m_control.post([this, request] {
            if (m_playing && m_playing->id == request) interruptPlayer();
        });
    });
    wait::throwIfStopped(stop);
    m_fence.admit(generation, request);
    // Gives the request back on every way out, exceptions included. `completePlayback` and
    // `interruptPlayer` finish the same request earlier, so the fence is told twice for a section
    // that played.
    struct ReleaseRequest {
        TalkPlaybackFence& fence;
        QUuid generation;
        QUuid request;
        ~ReleaseRequest() { fence.finish(generation, request); }
    } release{m_fence, generation, request};
    // A stop that arrived between the first check and `admit` reached the fence before it knew the
    // request, so the token is asked once more.
    wait::throwIfStopped(stop);

    auto completion = std::make_shared<Completion>();
    // One section may be in preparation at a time; a second is refused at once, not queued.
    if (m_preparationAdmission.admit() != TalkInputAdmission::Result::admitted) {
        completion->fail(std::make_exception_ptr(VoiceCaptureError(m_preparationAdmission.overflowMessage())));
    } else {
        m_preparation.post([this, pcm16LE, sampleRate, channels, generation, request, completion] {
            // The preparation is released before its outcome is handed on:
            // a caller that has its answer may prepare the next section at once.
            if (!m_fence.isCurrent(generation, request)) {
                m_preparationAdmission.done();
                completion->fail(std::make_exception_ptr(CancelledError()));
                return;
            }
            std::vector<float> samples;
            try {
                samples = TalkPlaybackPCM::prepare(pcm16LE, sampleRate, channels);
            } catch (...) {
                m_preparationAdmission.done();
                completion->fail(std::current_exception());
                return;
            }
            m_preparationAdmission.done();
            m_control.post([this, samples = std::move(samples), generation, request, completion]() mutable {
                schedule(std::move(samples), generation, request, completion);
            });
        });
    }
    co_await completion->promise.future();
    // A section dropped before it reached the player ends in `CancelledError`; one cut off while
    // sounding is no error and returns a receipt marked interrupted.
    if (completion->error) std::rethrow_exception(completion->error);
    co_return *completion->receipt;
}

void NativeTalkAudio::schedule(std::vector<float> samples, QUuid generation, QUuid request,
                               std::shared_ptr<Completion> completion) {
    // The generation may have been cancelled while the samples were being prepared or waited for
    // this queue.
    if (!m_fence.isCurrent(generation, request)) {
        completion->fail(std::make_exception_ptr(CancelledError()));
        return;
    }
    // Sections are not queued behind one another: while one is playing, another is refused.
    if (!m_started || m_stopped || !m_engine || !m_engine->isRunning() || m_playing) {
        completion->fail(std::make_exception_ptr(
            VoiceCaptureError(QStringLiteral("Talk output is unavailable. Resume the session to speak."))));
        return;
    }
    // `interruptPlayer` reads the player's sample time as frames of the current section, so each
    // section begins on a stopped player.
    m_engine->stopPlayer();
    const auto frames = static_cast<qint64>(samples.size());
    const double seconds = static_cast<double>(frames) / 24'000.0;
    m_log.info("Talk playback scheduled: seconds=", Public(seconds));
    m_playing = Playing{request, generation, frames, completion};
    std::weak_ptr<bool> alive = m_alive;
    m_engine->schedule(std::move(samples), [this, alive, request] {
        // Posted, since `m_playing` belongs to the control queue; `alive` is checked now and again
        // when the posted step runs.
        if (!alive.expired())
            m_control.post([this, alive, request] {
                if (!alive.expired()) completePlayback(request);
            });
    });
    m_engine->startPlayer();
    // The playback deadline: a player that never reports completion is cut
    // off five seconds after the section's nominal end.
    const int deadline = static_cast<int>(std::ceil((seconds + 5.0) * 1000.0));
    QTimer::singleShot(deadline, Qt::PreciseTimer, m_control.context(), [this, alive, request, generation] {
        // The timer is not cancelled when a section ends. The comparison of ids keeps a late one
        // from cutting off the section that follows.
        if (alive.expired() || !m_playing || m_playing->id != request) return;
        m_fence.cancel(generation);
        interruptPlayer();
    });
}

void NativeTalkAudio::completePlayback(const QUuid& request) {
    if (!m_playing || m_playing->id != request) return;
    // The section was cancelled before its completion was handled, so it is reported as
    // interrupted although the player reached its end.
    if (!m_fence.isCurrent(m_playing->generation, request)) {
        interruptPlayer();
        return;
    }
    // Copied, because the fields are still needed after `m_playing` is cleared.
    const Playing section = *m_playing;
    m_playing.reset();
    m_fence.finish(section.generation, section.id);
    m_log.info("Talk playback completed: frames=", Public(section.totalFrames));
    section.completion->resume(TalkPlaybackReceipt{section.generation, TalkPlaybackReceipt::Outcome::completed,
                                                   section.totalFrames, section.totalFrames, section.totalFrames, 24'000.0});
}

void NativeTalkAudio::interruptPlayer() {
    if (!m_playing) {
        if (m_engine) m_engine->stopPlayer();
        return;
    }
    const Playing section = *m_playing;
    qint64 rendered = 0;
    qint64 latencyFrames = 0;
    if (m_engine) {
        // Must be read before the player stops. A missing time counts as zero, and a time past the
        // end is held to the section's length.
        rendered = std::clamp<qint64>(m_engine->playerSampleTime().value_or(0), 0, section.totalFrames);
        const double latency = m_engine->outputLatency();
        // The cap of 120 seconds keeps the product small enough for the integer cast. A latency of
        // 0.25 s is 6'000 frames: with 12'000 rendered, the receipt gives 6'000 after latency;
        // with 4'000 rendered, it gives 0.
        if (latency > 0 && std::isfinite(latency))
            latencyFrames = std::min(static_cast<qint64>(std::min(latency, 120.0) * 24'000.0), section.totalFrames);
    }
    // Cleared before the stop, so the completion the stop cuts off finds nothing.
    m_playing.reset();
    m_log.info("Talk playback interrupted: rendered=", Public(rendered), " of ", Public(section.totalFrames), " frames");
    if (m_engine) m_engine->stopPlayer();
    m_fence.finish(section.generation, section.id);
    section.completion->resume(TalkPlaybackReceipt{section.generation, TalkPlaybackReceipt::Outcome::interrupted, rendered,
                                                   std::max<qint64>(rendered - latencyFrames, 0), section.totalFrames, 24'000.0});
}

} // namespace vellora
