#pragma once

#include "VelloraCaptureIntegration/MicrophoneSource.h"
#include "VelloraDiagnostics/DiagnosticLog.h"
#include "VelloraSupport/SerialQueue.h"

#include <QAudioFormat>
#include <QElapsedTimer>
#include <QString>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vellora {

class CaptureAudioJournal;
class VoicePCMConverter;
struct CapturedBuffer;

// Records the microphone of one local recording into its journal. The input
// callback only admits (at most eight buffers in flight) and copies; the
// delivery queue converts to the capture stream, appends to the journal and
// reports a level about ten times a second. One object serves one recording.
//
// Callbacks run on the delivery queue ("com.dunmere.vellora.capture-delivery");
// `onFailure` at most once, with the first failure sentence, after the journal
// was finished. `start()` and `stop()` may be awaited from any thread with an
// event loop; they throw VoiceCaptureError or the sound server's error.
//
// The sound server may hold the input's open for as long as the device stays
// suspended. `stop()` never waits for such an open: it finishes the journal at
// once, and the input is closed as soon as its open returns. A capture owned
// by a shared_ptr stays alive until then and is let go on the application's
// thread; one owned otherwise waits for the open in its destructor.
class NativeVoiceCapture : public std::enable_shared_from_this<NativeVoiceCapture> {
public:
    struct Meter {
        double seconds = 0;
        double level = 0;
    };

    NativeVoiceCapture(std::shared_ptr<CaptureAudioJournal> journal, std::function<void(Meter)> onMeter,
                       std::function<void(QString)> onFailure, MicrophoneSourceFactory source = {});
    ~NativeVoiceCapture();
    NativeVoiceCapture(const NativeVoiceCapture&) = delete;
    NativeVoiceCapture& operator=(const NativeVoiceCapture&) = delete;

    // Returns once the input runs (its audio is journaled as it arrives), or
    // without opening it when the capture was stopped first. A second call is
    // refused and leaves the running capture alone.
    QCoro::Task<> start();
    // Stops the input, journals every admitted buffer, drains the converter
    // and finishes the journal. Throws the recorded failure's sentence when
    // the recording ended in a failure.
    QCoro::Task<> stop();

    static MicrophoneAccess microphoneAccess();
    // Whether the sound server lists an input device at all.
    static bool microphoneFound();
    // Opens the input once, delivering nowhere, and closes it again: whether
    // the device opens now. Runs on a queue of its own; never throws.
    static QCoro::Task<bool> probe(MicrophoneSourceFactory source = {});
    // No prompt exists here: true when the microphone may be used.
    static QCoro::Task<bool> requestMicrophoneAccess();

private:
    void startOnControl();
    void stopEngine();
    void receive(const char* data, qsizetype bytes, const QAudioFormat& format);
    void deliver(const CapturedBuffer& buffer);
    void persist(const QByteArray& bytes);
    void fail(const QString& sentence);
    void stopOnDelivery(bool inputOpening);
    std::optional<QString> recordedFailure() const;

    SerialQueue m_control{QStringLiteral("com.dunmere.vellora.capture-control")};
    SerialQueue m_delivery{QStringLiteral("com.dunmere.vellora.capture-delivery")};
    mutable std::mutex m_lock;
    std::shared_ptr<CaptureAudioJournal> m_journal;
    std::function<void(Meter)> m_onMeter;
    std::function<void(QString)> m_onFailure;
    MicrophoneSourceFactory m_sourceFactory;

    // control queue
    std::unique_ptr<MicrophoneSource> m_engine;
    bool m_started = false;
    bool m_tapInstalled = false;
    QElapsedTimer m_startClock;

    // guarded by m_lock
    bool m_accepting = false;
    // The input's open is under way on the control queue.
    bool m_opening = false;
    bool m_stopRequested = false;
    int m_pending = 0;
    std::optional<QString> m_failure;
    QAudioFormat m_admittedFormat;

    // delivery queue (the converter is set on control, under m_lock, before
    // admission opens, and taken under m_lock by the stop)
    std::unique_ptr<VoicePCMConverter> m_converter;
    qint64 m_totalBytes = 0;
    qint64 m_lastMeterBytes = -4'800;
    qint64 m_deliveredBuffers = 0;
    double m_peakLevel = 0;

    const DiagnosticLog m_log{DiagnosticCategory::capture};
};

} // namespace vellora
