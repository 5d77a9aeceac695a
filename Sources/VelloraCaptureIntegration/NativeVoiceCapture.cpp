/*
 * Records one note from the microphone into a journal. The control queue opens and closes the
 * input, the input's own thread copies buffers in `receive`, and the delivery queue converts,
 * appends and meters them. The flags under `m_lock` settle the race between an open that blocks
 * and a stop: a stop does not wait for such an open, and the start then closes the input itself.
 * The first failure shuts admission, stops the input, closes the journal and only then is
 * reported.
 */
#include "VelloraCaptureIntegration/NativeVoiceCapture.h"

#include "VelloraCaptureIntegration/AudioRouteSnapshot.h"
#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraCaptureIntegration/CapturedBuffer.h"
#include "VelloraCaptureIntegration/PcmLevel.h"
#include "VelloraCaptureIntegration/QtMicrophoneSource.h"
#include "VelloraCaptureIntegration/VoiceCaptureError.h"
#include "VelloraCaptureIntegration/VoicePCMConverter.h"
#include "VelloraCaptureIntegration/VoiceStorageFailure.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QScopeGuard>

#include <algorithm>

namespace vellora {

namespace {

// Buffers copied but not yet journaled; one more than this fails the recording. Eight buffers of
// 1'024 frames hold about 0.17 seconds at 48 kHz.
constexpr int admissionCapacity = 8;
constexpr int framesPerBuffer = 1'024;
constexpr qint64 meterStep = 4'800;

} // namespace

NativeVoiceCapture::NativeVoiceCapture(std::shared_ptr<CaptureAudioJournal> journal, std::function<void(Meter)> onMeter,
                                       std::function<void(QString)> onFailure, MicrophoneSourceFactory source)
    : m_journal(std::move(journal)), m_onMeter(std::move(onMeter)), m_onFailure(std::move(onFailure)),
      m_sourceFactory(std::move(source)) {
    if (!m_sourceFactory) m_sourceFactory = [] { return std::make_unique<QtMicrophoneSource>(); };
}

NativeVoiceCapture::~NativeVoiceCapture() {
    // Nothing queued may outlive the members it touches: stop the input, then
    // let the queues run out, including the steps a late failure posts.
    m_control.runBlocking([this] { stopEngine(); });
    // A buffer that fails here posts a teardown to control; the next line runs it, and the last
    // one runs the journal's finish that it posts in turn.
    m_delivery.runBlocking([] {});
    m_control.runBlocking([] {});
    m_delivery.runBlocking([] {});
}

MicrophoneAccess NativeVoiceCapture::microphoneAccess() { return QtMicrophoneSource::currentAccess(); }

bool NativeVoiceCapture::microphoneFound() { return QtMicrophoneSource::inputFound(); }

QCoro::Task<bool> NativeVoiceCapture::probe(MicrophoneSourceFactory source) {
    if (!source) source = [] { return std::make_unique<QtMicrophoneSource>(); };
    // The Qt source lives on the thread that makes it, which needs an event loop.
    auto queue = std::make_shared<SerialQueue>(QStringLiteral("com.dunmere.vellora.capture-probe"));
    auto open = [source] {
        try {
            // Destroyed when the lambda returns, and so on the queue's thread that created it.
            const std::unique_ptr<MicrophoneSource> input = source();
            if (!input || input->access() != MicrophoneAccess::allowed) return false;
            // Opening is the whole test: both handlers are empty, and an exception from the start
            // means the input cannot be used.
            input->start(
                framesPerBuffer, [](const char*, qsizetype, const QAudioFormat&) {}, [] {});
            input->stop();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    const bool opened = co_await queue->run(std::move(open));
    co_return opened;
}

// Asks nobody: it answers with the access as it stands.
QCoro::Task<bool> NativeVoiceCapture::requestMicrophoneAccess() { co_return microphoneAccess() == MicrophoneAccess::allowed; }

QCoro::Task<> NativeVoiceCapture::start() {
    // The open may outlast every owner (the sound server holds it while the
    // device is suspended): the work keeps the capture alive, and lets it go
    // on the application's thread, since its queues cannot end on their own.
    auto work = [this, self = weak_from_this().lock()]() mutable {
        // Runs whether `startOnControl` returns or throws. If this held the last reference,
        // letting go here would run the destructor on the control queue, which would then wait for
        // itself.
        auto release = qScopeGuard([&self] {
            // Empty when no `shared_ptr` owns the capture; then there is nothing to hand over.
            if (self)
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [kept = std::move(self)] {}, Qt::QueuedConnection);
        });
        startOnControl();
    };
    co_await m_control.run(std::move(work));
}

void NativeVoiceCapture::startOnControl() {
    if (m_started) {
        // Refused without the teardown: a running capture goes on recording.
        const VoiceCaptureError refusal(QStringLiteral("This capture has already started. Create a new session."));
        m_log.error("Record start failed: ", ErrorValue(refusal, true));
        throw refusal;
    }
    m_started = true;
    {
        std::lock_guard guard(m_lock);
        // The stop came before the start: nothing is opened, and the start returns without an
        // error.
        if (m_stopRequested) return;
        // Tells `stop` that the control queue may be held up in the open, so it must not wait
        // there.
        m_opening = true;
    }
    m_startClock.start();
    try {
        AudioRouteSnapshot::current().log(m_log, QStringLiteral("record start"));
        m_engine = m_sourceFactory();
        const MicrophoneAccess access = m_engine->access();
        if (access != MicrophoneAccess::allowed) {
            const QString word = microphonePermissionWord(access);
            m_log.error("Record start refused: microphone permission=", Public(word));
            throw VoiceCaptureError(QStringLiteral("Allow microphone access in Settings to record a note."));
        }
        const QAudioFormat format = m_engine->format();
        const QString summary = diagnosticSummary(format);
        m_log.info("Record input format ", Public(summary), " -> 24000Hz/1ch/i16 journal=", Hashed(m_journal->sessionID()));
        // Made outside the lock and moved in below only if no stop has come, so a constructor that
        // throws leaves admission shut.
        auto converter = std::make_unique<VoicePCMConverter>(format);
        bool stopped = false;
        {
            // A stop meanwhile has finished the journal: admission stays shut.
            std::lock_guard guard(m_lock);
            stopped = m_stopRequested;
            m_opening = !stopped;
            if (!stopped) {
                m_converter = std::move(converter);
                m_admittedFormat = format;
                // Opened before the input starts, so the first buffer it delivers is already
                // accepted.
                m_accepting = true;
            }
        }
        if (stopped) {
            // The input was never started, so it is released without a `stop`.
            m_engine.reset();
            return;
        }
        // Set before the call, so that a start that throws halfway is still followed by the
        // input's `stop` in `stopEngine`.
        m_tapInstalled = true;
        m_engine->start(
            framesPerBuffer,
            [this](const char* data, qsizetype bytes, const QAudioFormat& delivered) { receive(data, bytes, delivered); },
            [this] { fail(QStringLiteral("The microphone connection changed. Your saved audio is available in Sessions.")); });
    } catch (const std::exception& error) {
        {
            std::lock_guard guard(m_lock);
            m_opening = false;
        }
        m_log.error("Record start failed: ", ErrorValue(error, isVoiceCaptureError(error)));
        stopEngine();
        throw;
    }
    const qint64 elapsed = m_startClock.elapsed();
    bool stopped = false;
    {
        std::lock_guard guard(m_lock);
        // Cleared under the same lock that reads the stop flag. Either `stop` saw the open in
        // progress and the input is closed below, or it sees the open finished and queues
        // `stopEngine` itself.
        m_opening = false;
        stopped = m_stopRequested;
    }
    if (stopped) {
        // The stop did not wait for this open; the input closes now.
        m_log.notice("Record input opened after ", Public(elapsed), " ms, after its stop; closed");
        stopEngine();
        return;
    }
    m_log.notice("Record engine running after ", Public(elapsed), " ms");
}

void NativeVoiceCapture::stopEngine() {
    {
        // Released before the input is stopped: `stop` returns once no handler runs, and a handler
        // inside `receive` may be waiting for this lock.
        std::lock_guard guard(m_lock);
        m_accepting = false;
    }
    if (m_engine) {
        if (m_tapInstalled) m_engine->stop();
        m_tapInstalled = false;
        m_engine.reset();
    }
}

void NativeVoiceCapture::receive(const char* data, qsizetype bytes, const QAudioFormat& format) {
    std::unique_lock guard(m_lock);
    if (!m_accepting) return;
    if (m_pending >= admissionCapacity) {
        // Let go first, because `fail` takes the same lock.
        guard.unlock();
        fail(QStringLiteral("Recording storage could not keep up. Recover saved audio from Sessions."));
        return;
    }
    CapturedBuffer copy;
    try {
        copy = CapturedBuffer::copying(m_admittedFormat, format, data, bytes);
    } catch (const VoiceCaptureError& error) {
        guard.unlock();
        fail(error.description());
        return;
    }
    ++m_pending;
    // Posted under the lock. `stop` shuts admission under it too, so each accepted buffer is
    // queued ahead of the step that drains the converter.
    m_delivery.post([this, copy = std::move(copy)] { deliver(copy); });
}

void NativeVoiceCapture::deliver(const CapturedBuffer& buffer) {
    try {
        if (!m_converter) throw VoiceCaptureError(QStringLiteral("Audio conversion is unavailable."));
        persist(m_converter->convert(buffer));
    } catch (const std::exception& error) {
        m_log.error("Record journal append failed: ", ErrorValue(error, isVoiceCaptureError(error)));
        // The sentence depends on whether anything was saved: with no bytes yet the failure
        // belongs to the start, afterwards to the recording.
        fail(voiceStorageFailureSentence(error, m_totalBytes > 0 ? VoiceStorageMoment::recording : VoiceStorageMoment::starting));
    }
    std::lock_guard guard(m_lock);
    // Given back after the work, failed or not, so the buffer being converted still counts towards
    // the capacity.
    --m_pending;
}

void NativeVoiceCapture::persist(const QByteArray& bytes) {
    // A conversion may yield no bytes yet; such a buffer is neither journaled nor counted.
    if (bytes.isEmpty()) return;
    m_journal->append(bytes);
    // Counted after the append, so bytes the journal refused are not part of the total.
    m_totalBytes += bytes.size();
    ++m_deliveredBuffers;
    if (m_deliveredBuffers == 1) {
        const qsizetype count = bytes.size();
        m_log.notice("Record delivered its first microphone buffer (", Public(count), " bytes)");
    }
    // With chunks of 2'048 bytes the first two, 4'096 in all, stay below the step; the third
    // brings 6'144 and moves the meter.
    if (m_totalBytes - m_lastMeterBytes < meterStep) return;
    m_lastMeterBytes = m_totalBytes;
    // The level of the latest chunk alone, not of everything since the last report.
    const double rms = pcm::rms16(bytes);
    m_peakLevel = std::max(m_peakLevel, rms);
    // The level is scaled by four and capped: an RMS of 0.1 shows as 0.4, and 0.25 or more as 1.0.
    if (m_onMeter) m_onMeter(Meter{static_cast<double>(m_totalBytes) / 48'000.0, std::min(4.0 * rms, 1.0)});
}

void NativeVoiceCapture::fail(const QString& sentence) {
    {
        std::lock_guard guard(m_lock);
        // Only the first failure is kept and acted on, so the teardown and the notice happen once.
        if (m_failure) return;
        m_failure = sentence;
        m_accepting = false;
    }
    m_log.error("Record capture failed: ", Public(sentence));
    // Posted, not awaited: the caller may be the input's handler, which the teardown has to
    // outwait.
    m_control.post([this, sentence] {
        stopEngine();
        m_delivery.post([this, sentence] {
            try {
                m_journal->finish();
            } catch (...) {
                m_journal->abandon();
            }
            // Called on the delivery queue once the journal is closed, whether finished or
            // abandoned.
            if (m_onFailure) m_onFailure(sentence);
        });
    });
}

std::optional<QString> NativeVoiceCapture::recordedFailure() const {
    std::lock_guard guard(m_lock);
    return m_failure;
}

QCoro::Task<> NativeVoiceCapture::stop() {
    bool opening = false;
    {
        std::lock_guard guard(m_lock);
        m_accepting = false;
        // Set together with the read of `m_opening`, so a start in progress cannot miss the
        // request.
        m_stopRequested = true;
        opening = m_opening;
    }
    // An open the sound server still holds closes the input itself when it
    // returns; waiting for it here would hold the stop as long as the device
    // stays suspended.
    if (!opening) co_await m_control.run([this] { stopEngine(); });
    co_await m_delivery.run([this, opening] { stopOnDelivery(opening); });
}

void NativeVoiceCapture::stopOnDelivery(bool inputOpening) {
    std::unique_ptr<VoicePCMConverter> converter;
    {
        std::lock_guard guard(m_lock);
        // Taken under the lock because the start stores it from the control queue; a buffer
        // delivered later finds no converter.
        converter = std::move(m_converter);
    }
    try {
        // After a failure the journal is (or is about to be) finished: the
        // drained bytes have nowhere to go, and the failure's own sentence is
        // what the stop reports.
        const bool failedBefore = recordedFailure().has_value();
        // Appends the samples the converter still holds, so the end of the note is kept.
        if (converter && !failedBefore) persist(converter->drain());
        converter.reset();
        if (failedBefore) {
            // An error here leads to an abandoned journal but is not passed on, so it does not
            // hide the recorded failure.
            try {
                m_journal->finish();
            } catch (...) {
                m_journal->abandon();
            }
        } else {
            m_journal->finish();
        }
        const bool silent = m_totalBytes >= 1 && m_peakLevel < 0.0005;
        const double seconds = static_cast<double>(m_totalBytes) / 48'000.0;
        m_log.notice("Record stopped: buffers=", Public(m_deliveredBuffers), " bytes=", Public(m_totalBytes),
                     " seconds=", Public(seconds), " peakRMS=", Public(m_peakLevel), " silent=", Public(silent));
        if (m_totalBytes == 0) m_log.error("Record stopped without any microphone audio");
        if (inputOpening) m_log.error("Record stopped while the input was still opening");
        // Leaves through the handler below, so the caller of `stop` gets the sentence of the first
        // failure.
        if (const auto failure = recordedFailure()) throw VoiceCaptureError(*failure);
    } catch (const std::exception& error) {
        m_log.error("Record stop failed: ", ErrorValue(error, isVoiceCaptureError(error)));
        m_journal->abandon();
        throw;
    }
}

} // namespace vellora
