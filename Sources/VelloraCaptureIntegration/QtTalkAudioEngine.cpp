/*
 * Runs the Talk microphone and player together, so that what is played can be cancelled from what
 * is recorded. The formats, canceller and tap are set up before start(), which opens both devices
 * and a render timer. On each tick render() fills the sink and shows the canceller the same
 * samples; readInput() passes microphone samples through that canceller and on to the tap. Without
 * a canceller, nothing is rendered and input is discarded. Apart from the route watcher's
 * callback, which is queued over, the work runs on the object's own thread and takes no locks.
 */
#include "VelloraCaptureIntegration/QtTalkAudioEngine.h"

#include "VelloraCaptureIntegration/EchoCanceller.h"
#include "VelloraCaptureIntegration/PulseRouteWatcher.h"
#include "VelloraCaptureIntegration/QtMicrophoneSource.h"
#include "VelloraSupport/Error.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vellora {

namespace {

constexpr int playerRate = 24'000;
constexpr int renderIntervalMs = 10;
// The input is read every 100 ms, each read handed on as one buffer: the
// eight buffers the talk engine lets wait for its delivery queue then give
// a slow fsync of the journal 0.8 s. A speech onset takes 120 ms of audio.
constexpr int tapBuffersPerRead = 10;

class QtTalkAudioEngine final : public QObject, public TalkAudioEngine {
public:
    QtTalkAudioEngine() : m_inputDevice(QMediaDevices::defaultAudioInput()), m_outputDevice(QMediaDevices::defaultAudioOutput()) {
        if (!m_inputDevice.isNull()) m_input = m_inputDevice.preferredFormat();
        if (!m_outputDevice.isNull()) m_output = m_outputDevice.preferredFormat();
    }
    ~QtTalkAudioEngine() override { stop(); }

    MicrophoneAccess access() const override { return QtMicrophoneSource::currentAccess(); }
    QAudioFormat inputFormat() const override { return m_input; }
    QAudioFormat outputFormat() const override { return m_output; }

    void enableVoiceProcessing() override {
        if (m_inputDevice.isNull() || m_outputDevice.isNull())
            throw vellora::Error(QStringLiteral("No audio input and output device pair is available."));
        // The canceller runs at the input's rate when it can, else at 48 kHz
        // (the sound server converts); the output follows it.
        const int rate = m_input.sampleRate();
        // An input at 44,100 Hz is therefore opened at 48,000, while one at 16,000 keeps its rate.
        const bool supported = rate == 8'000 || rate == 16'000 || rate == 32'000 || rate == 48'000;
        m_input.setSampleRate(supported ? rate : 48'000);
        m_canceller = makeWebRtcEchoCanceller(m_input.sampleRate());
        if (m_canceller) m_output.setSampleRate(m_input.sampleRate());
    }
    bool isVoiceProcessingActive() const override { return m_canceller != nullptr; }

    // readInput() and render() treat samples as 4-byte mono floats, so the client format must be
    // that, at the rate the canceller was made for.
    void useClientFormat(const QAudioFormat& client) override {
        m_input = client;
        m_output = client;
    }
    void setInputMuted(bool muted) override { m_inputMuted = muted; }
    void installTap(int framesPerBuffer, BufferHandler onBuffer) override {
        // Must be above zero: readInput() divides by it.
        m_framesPerBuffer = framesPerBuffer;
        m_onBuffer = std::move(onBuffer);
    }
    // Input that arrives without a tap is still read, then dropped, so a later tap does not begin
    // with old sound.
    void removeTap() override { m_onBuffer = nullptr; }
    void setConfigurationChangeHandler(std::function<void()> onChange) override { m_onChange = std::move(onChange); }

    void start() override {
        m_devices = std::make_unique<QMediaDevices>();
        connect(m_devices.get(), &QMediaDevices::audioInputsChanged, this, [this] { checkRoute(); });
        connect(m_devices.get(), &QMediaDevices::audioOutputsChanged, this, [this] { checkRoute(); });
        m_routeWatcher = std::make_unique<PulseRouteWatcher>(m_inputDevice.id(), m_outputDevice.id(), [this] {
            QMetaObject::invokeMethod(
                this, [this] { reportChange(); }, Qt::QueuedConnection);
        });
        m_source = std::make_unique<QAudioSource>(m_inputDevice, m_input);
        // For 480 mono float frames at 48 kHz this is 1,920 bytes times 10, or 100 ms.
        m_source->setBufferSize(m_input.bytesForFrames(m_framesPerBuffer) * tapBuffersPerRead);
        m_sink = std::make_unique<QAudioSink>(m_outputDevice, m_output);
        // The argument is in microseconds: 60 ms, or 11,520 bytes of mono float at 48 kHz. A
        // larger buffer would add to the delay before a section is heard.
        m_sink->setBufferSize(m_output.bytesForDuration(60'000));
        m_sinkIO = m_sink->start();
        m_sourceIO = m_source->start();
        // Both sides are opened before the check; if either failed, stop() closes the other as
        // well.
        if (!m_sinkIO || !m_sourceIO || m_sink->error() != QAudio::NoError || m_source->error() != QAudio::NoError) {
            stop();
            throw vellora::Error(QStringLiteral("The sound server refused the Talk audio devices."));
        }
        connect(m_sourceIO, &QIODevice::readyRead, this, [this] { readInput(); });
        auto onState = [this](QAudio::State state) {
            // Only a stop with an error counts as a change.
            if (state == QAudio::StoppedState
                && ((m_source && m_source->error() != QAudio::NoError) || (m_sink && m_sink->error() != QAudio::NoError)))
                reportChange();
        };
        connect(m_source.get(), &QAudioSource::stateChanged, this, onState);
        connect(m_sink.get(), &QAudioSink::stateChanged, this, onState);
        m_render = std::make_unique<QTimer>();
        m_render->setTimerType(Qt::PreciseTimer);
        connect(m_render.get(), &QTimer::timeout, this, [this] { render(); });
        m_render->start(renderIntervalMs);
        m_running = true;
    }
    bool isRunning() const override { return m_running; }
    void stop() override {
        // The watcher and the render timer go before the devices, since their callbacks use this
        // object and render() uses the sink. Signals are disconnected before each device stops, so
        // a deliberate stop reports nothing.
        m_routeWatcher.reset();
        m_running = false;
        m_render.reset();
        if (m_source) {
            disconnect(m_source.get(), nullptr, this, nullptr);
            if (m_sourceIO) disconnect(m_sourceIO, nullptr, this, nullptr);
            m_source->stop();
        }
        if (m_sink) {
            disconnect(m_sink.get(), nullptr, this, nullptr);
            m_sink->stop();
        }
        m_source.reset();
        m_sink.reset();
        m_sourceIO = nullptr;
        m_sinkIO = nullptr;
        m_devices.reset();
        m_section.clear();
        // A completion still waiting is dropped without being called.
        m_onPlayedBack = nullptr;
        m_carry.clear();
    }

    // Forgets the section and its completion, which is not called. Frames already written to the
    // sink are not withdrawn.
    void stopPlayer() override {
        // Back to frame 0: the next section may be scheduled before the
        // render timer runs again.
        m_section.clear();
        m_sectionWritten = 0;
        m_renderedOutput = 0;
        m_playing = false;
        m_onPlayedBack = nullptr;
    }
    // Replaces the section but leaves m_renderedOutput alone, so a new section begins at its first
    // sample only after stopPlayer() or a render pass with the player idle.
    void schedule(std::vector<float> samples, std::function<void()> onPlayedBack) override {
        m_section = std::move(samples);
        m_sectionWritten = 0;
        m_onPlayedBack = std::move(onPlayedBack);
    }
    void startPlayer() override {
        m_playing = true;
        // The sink's clock runs on through silence and earlier sections, so the section's time is
        // measured from this reading.
        m_sectionStartUSecs = m_sink ? m_sink->processedUSecs() : 0;
    }
    std::optional<qint64> playerSampleTime() const override {
        if (!m_sink || !m_playing) return std::nullopt;
        // What the server took from us, less what still waits in its buffer.
        const qint64 heard = (m_sink->processedUSecs() - m_sectionStartUSecs) * playerRate / 1'000'000;
        // If the clock has moved 500,000 µs since startPlayer(), that is 12,000 frames at 24 kHz.
        // The upper bound matters because the clock goes on after the section has ended.
        return std::clamp<qint64>(heard, 0, static_cast<qint64>(m_sectionWritten));
    }
    double outputLatency() const override {
        if (!m_sink) return 0;
        // With 1,920 of 11,520 bytes free, 9,600 are waiting: 2,400 mono float frames, or 0.05 s
        // at 48 kHz.
        const qint64 buffered = m_sink->bufferSize() - m_sink->bytesFree();
        return static_cast<double>(m_output.durationForBytes(static_cast<qint32>(std::max<qint64>(buffered, 0)))) / 1e6;
    }

private:
    void checkRoute() {
        const bool inputGone = QMediaDevices::defaultAudioInput().id() != m_inputDevice.id();
        const bool outputGone = QMediaDevices::defaultAudioOutput().id() != m_outputDevice.id();
        if (inputGone || outputGone) reportChange();
    }
    void reportChange() {
        // Several signals can announce the same change; the flag lets only the first through and
        // is not cleared by stop().
        if (m_changeReported || !m_onChange) return;
        m_changeReported = true;
        m_onChange();
    }

    // Writes the next frames to the sink (the section upsampled from 24 kHz,
    // or silence) and hands the same frames to the canceller's far end.
    void render() {
        if (!m_sinkIO || !m_canceller) return;
        const int frame = m_canceller->frameSamples();
        const int bytesPerFrame = m_output.bytesPerFrame();
        const double step = static_cast<double>(playerRate) / m_output.sampleRate();
        // Writes whole canceller frames only, as many as fit, so a late timer tick is made up for
        // in one pass.
        while (m_sink->bytesFree() >= frame * bytesPerFrame) {
            // Starts as silence, so an idle player or the part after the section's end needs no
            // further handling.
            m_far.assign(static_cast<size_t>(frame), 0.0f);
            if (m_playing) {
                for (int i = 0; i < frame; ++i) {
                    // Computed from the running count rather than summed step by step, so rounding
                    // errors do not build up. At 48 kHz the step is 0.5: output frame 3 lies at
                    // 1.5, halfway between samples 1 and 2.
                    const double position = (m_renderedOutput + i) * step;
                    const auto index = static_cast<size_t>(position);
                    if (index >= m_section.size()) break;
                    // The last sample has no successor and is blended with itself.
                    const float next = index + 1 < m_section.size() ? m_section[index + 1] : m_section[index];
                    const auto fraction = static_cast<float>(position - std::floor(position));
                    m_far[static_cast<size_t>(i)] = m_section[index] + (next - m_section[index]) * fraction;
                }
                m_renderedOutput += frame;
                // Converts output frames back to section frames: 1,920 at 48 kHz are 960. The
                // count is capped because m_renderedOutput also covers the silence after the end.
                m_sectionWritten = std::min(m_section.size(), static_cast<size_t>(m_renderedOutput * step));
            }
            m_sinkIO->write(reinterpret_cast<const char*>(m_far.data()), frame * bytesPerFrame);
            m_canceller->processFarEnd(m_far.data());
        }
        if (!m_playing) m_renderedOutput = 0;
        // Written is not yet heard, so the sink's clock must also have reached the end. An empty
        // section meets both conditions on the first pass after startPlayer().
        if (m_playing && m_onPlayedBack && m_sectionWritten >= m_section.size()
            && playerSampleTime().value_or(0) >= static_cast<qint64>(m_section.size())) {
            // Moved out before the call, so the completion can schedule the next section without
            // its new completion being cleared here.
            auto done = std::move(m_onPlayedBack);
            m_onPlayedBack = nullptr;
            done();
        }
        // Updated on every pass, because the amount waiting in the sink varies.
        m_canceller->setDelayMilliseconds(static_cast<int>(outputLatency() * 1000.0));
    }

    // Reads the microphone, cancels the echo in 10 ms frames and hands what
    // the read brought on in whole buffers of the tap's size, joined.
    void readInput() {
        if (!m_sourceIO) return;
        m_carry += m_sourceIO->readAll();
        if (!m_canceller || !m_onBuffer) {
            m_carry.clear();
            return;
        }
        const int frame = m_canceller->frameSamples();
        // Whole samples only; a partial one waits for the next read.
        const qsizetype samples = m_carry.size() / 4;
        // Of 1,922 bytes, 480 samples are taken and 2 bytes stay in m_carry.
        if (samples == 0) return;
        const size_t before = m_near.size();
        m_near.resize(before + static_cast<size_t>(samples));
        std::memcpy(m_near.data() + before, m_carry.constData(), static_cast<size_t>(samples) * 4);
        m_carry.remove(0, samples * 4);
        size_t offset = 0;
        while (m_near.size() - offset >= static_cast<size_t>(frame)) {
            float* data = m_near.data() + offset;
            // Muting sends zeros instead of nothing, so the tap's stream keeps its timing.
            if (m_inputMuted)
                std::fill(data, data + frame, 0.0f);
            else
                m_canceller->processNearEnd(data);
            m_out.insert(m_out.end(), data, data + frame);
            offset += static_cast<size_t>(frame);
        }
        // Fewer samples than one canceller frame remain for the next read.
        m_near.erase(m_near.begin(), m_near.begin() + static_cast<std::ptrdiff_t>(offset));
        // Handed on one by one, the tap buffers of a read would all wait for
        // the delivery queue at once, and a moment's delay there (later
        // still under load) would overflow its admission.
        const auto buffer = static_cast<size_t>(m_framesPerBuffer);
        // The largest multiple of the tap size within the limit: for 480 frames, 34 times 480, or
        // 16,320. A tap size above the limit would round to 0, which would never advance the loop,
        // so one buffer is the minimum.
        const size_t longest = std::max<size_t>(buffer, maximumTapFrames / buffer * buffer);
        size_t delivered = 0;
        while (m_out.size() - delivered >= buffer) {
            // With 5,000 samples ready and a tap size of 480, one call delivers 4,800 and 200 stay
            // in m_out.
            const size_t frames = std::min(longest, (m_out.size() - delivered) / buffer * buffer);
            m_onBuffer(reinterpret_cast<const char*>(m_out.data() + delivered), static_cast<qsizetype>(frames * 4), m_input);
            delivered += frames;
        }
        m_out.erase(m_out.begin(), m_out.begin() + static_cast<std::ptrdiff_t>(delivered));
    }

    QAudioDevice m_inputDevice;
    QAudioDevice m_outputDevice;
    QAudioFormat m_input;
    QAudioFormat m_output;
    std::unique_ptr<EchoCanceller> m_canceller;
    std::unique_ptr<QMediaDevices> m_devices;
    std::unique_ptr<PulseRouteWatcher> m_routeWatcher;
    std::unique_ptr<QAudioSource> m_source;
    std::unique_ptr<QAudioSink> m_sink;
    std::unique_ptr<QTimer> m_render;
    QIODevice* m_sourceIO = nullptr;
    QIODevice* m_sinkIO = nullptr;
    BufferHandler m_onBuffer;
    std::function<void()> m_onChange;
    std::function<void()> m_onPlayedBack;
    int m_framesPerBuffer = 480;
    bool m_inputMuted = false;
    bool m_running = false;
    bool m_playing = false;
    bool m_changeReported = false;
    std::vector<float> m_section;
    // Counted in frames of the 24 kHz section.
    size_t m_sectionWritten = 0;
    // Counted in frames at the sink's rate, including silence after the section's end.
    qint64 m_renderedOutput = 0;
    qint64 m_sectionStartUSecs = 0;
    // Three stages of leftover input between reads: raw bytes short of a sample here, samples
    // short of a canceller frame in m_near, and processed samples short of a tap buffer in m_out.
    QByteArray m_carry;
    std::vector<float> m_far;
    std::vector<float> m_near;
    std::vector<float> m_out;
};

} // namespace

std::unique_ptr<TalkAudioEngine> makeQtTalkAudioEngine() { return std::make_unique<QtTalkAudioEngine>(); }

} // namespace vellora
