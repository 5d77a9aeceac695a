#pragma once

#include "VelloraCaptureIntegration/MicrophoneSource.h"
#include "VelloraSupport/Error.h"

#include <QByteArray>

#include <memory>
#include <mutex>

namespace vellora::test {

// A microphone whose buffers the test pushes from its own thread, as an
// audio thread would. The controller outlives the source it hands out.
class SyntheticMicrophone {
public:
    explicit SyntheticMicrophone(QAudioFormat format) : m_state(std::make_shared<State>()) { m_state->format = format; }

    MicrophoneSourceFactory factory() {
        return [state = m_state] { return std::make_unique<Source>(state); };
    }
    void setAccess(MicrophoneAccess access) {
        std::lock_guard guard(m_state->lock);
        m_state->access = access;
    }
    // The next `count` opens fail as a device the sound server refuses.
    void failOpens(int count) {
        std::lock_guard guard(m_state->lock);
        m_state->failingOpens = count;
    }
    // No input device at all: the source has no format.
    void unplug() {
        std::lock_guard guard(m_state->lock);
        m_state->format = QAudioFormat();
        m_state->access = MicrophoneAccess::denied;
    }
    // Delivers one buffer; false when the capture is not listening.
    bool push(const QByteArray& bytes, std::optional<QAudioFormat> format = std::nullopt) {
        std::lock_guard guard(m_state->lock);
        if (!m_state->onBuffer) return false;
        m_state->onBuffer(bytes.constData(), bytes.size(), format.value_or(m_state->format));
        return true;
    }
    void changeDevice() {
        std::lock_guard guard(m_state->lock);
        if (m_state->onChange) m_state->onChange();
    }
    bool running() const {
        std::lock_guard guard(m_state->lock);
        return static_cast<bool>(m_state->onBuffer);
    }
    int starts() const {
        std::lock_guard guard(m_state->lock);
        return m_state->starts;
    }

private:
    struct State {
        std::recursive_mutex lock;
        QAudioFormat format;
        MicrophoneAccess access = MicrophoneAccess::allowed;
        MicrophoneSource::BufferHandler onBuffer;
        MicrophoneSource::ChangeHandler onChange;
        int starts = 0;
        int failingOpens = 0;
    };
    class Source final : public MicrophoneSource {
    public:
        explicit Source(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        ~Source() override { stop(); }
        MicrophoneAccess access() const override {
            std::lock_guard guard(m_state->lock);
            return m_state->access;
        }
        QAudioFormat format() const override {
            std::lock_guard guard(m_state->lock);
            return m_state->format;
        }
        void start(int, BufferHandler onBuffer, ChangeHandler onChange) override {
            std::lock_guard guard(m_state->lock);
            ++m_state->starts;
            if (m_state->failingOpens > 0) {
                --m_state->failingOpens;
                throw vellora::Error(QStringLiteral("The audio input could not be opened (error 1)."));
            }
            m_state->onBuffer = std::move(onBuffer);
            m_state->onChange = std::move(onChange);
            m_started = true;
        }
        // Only the source that started stops the input: one that was made to
        // be asked something leaves a running capture alone, as a device does.
        void stop() override {
            std::lock_guard guard(m_state->lock);
            if (!m_started) return;
            m_started = false;
            m_state->onBuffer = nullptr;
            m_state->onChange = nullptr;
        }

    private:
        std::shared_ptr<State> m_state;
        bool m_started = false;
    };
    std::shared_ptr<State> m_state;
};

inline QAudioFormat audioFormat(int rate, int channels, QAudioFormat::SampleFormat sample) {
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleFormat(sample);
    return format;
}

} // namespace vellora::test
