/*
 * Stands in for the duplex audio engine in tests, with no sound device behind it. The test's
 * controller and the engines from its factory share one State, so what the test sets is what the
 * engine reports, and the handlers an engine installs are the ones the test fires. A recursive
 * mutex guards that state on both sides. Time does not pass by itself: buffers arrive through
 * push(), and playback advances and ends only when the test says so.
 */
#pragma once

#include "VelloraCaptureIntegration/TalkAudioEngine.h"

#include <QByteArray>

#include <memory>
#include <mutex>

namespace vellora::test {

// A duplex engine whose microphone buffers the test pushes and whose player
// completes, renders and reports latency when the test says so.
class SyntheticTalkEngine {
public:
    // Both directions start in the hardware format; useClientFormat() later replaces the two
    // together.
    explicit SyntheticTalkEngine(QAudioFormat hardware) : m_state(std::make_shared<State>()) {
        m_state->input = hardware;
        m_state->output = hardware;
    }

    // The lambda holds the shared state and not the controller, so engines stay valid on their
    // own. All of them see the same state.
    TalkAudioEngineFactory factory() {
        return [state = m_state] { return std::make_unique<Engine>(state); };
    }
    void setAccess(MicrophoneAccess access) {
        with([&](State& s) { s.access = access; });
    }
    // Read when voice processing is enabled, so it has to be set before that call to have an
    // effect.
    void setEchoCancellation(bool available) {
        with([&](State& s) { s.echoCancellation = available; });
    }
    // Stays at this value until it is set again; scheduling or stopping does not reset it.
    void setRendered(qint64 frames) {
        with([&](State& s) { s.rendered = frames; });
    }
    void setLatency(double seconds) {
        with([&](State& s) { s.latency = seconds; });
    }

    // Runs the tap on the caller's thread with the lock held. It depends on the tap and not on
    // running(), so it can deliver before start(). Without a format the buffer carries the current
    // input format, which is the client format once one has been set.
    bool push(const QByteArray& bytes, std::optional<QAudioFormat> format = std::nullopt) {
        std::lock_guard guard(m_state->lock);
        if (!m_state->tap) return false;
        m_state->tap(bytes.constData(), bytes.size(), format.value_or(m_state->input));
        return true;
    }
    void changeRoute() {
        std::lock_guard guard(m_state->lock);
        if (m_state->onChange) m_state->onChange();
    }
    // Reports the scheduled section as played back; false when none is.
    bool finishPlayback() {
        std::function<void()> done;
        // The callback is taken out under the lock and called after it, so it can schedule the
        // next section without that being cleared here. The exchange also means one section cannot
        // complete twice.
        with([&](State& s) { done = std::exchange(s.onPlayedBack, nullptr); });
        if (done) done();
        return static_cast<bool>(done);
    }
    // Size of the latest section handed over; it is kept after playback ends or is stopped.
    size_t scheduledFrames() const {
        std::lock_guard guard(m_state->lock);
        return m_state->scheduled;
    }
    bool running() const {
        std::lock_guard guard(m_state->lock);
        return m_state->running;
    }
    bool inputMuted() const {
        std::lock_guard guard(m_state->lock);
        return m_state->muted;
    }

private:
    struct State {
        // Recursive because the tap and the change handler run with it held and may call the
        // engine again on the same thread.
        std::recursive_mutex lock;
        QAudioFormat input;
        QAudioFormat output;
        MicrophoneAccess access = MicrophoneAccess::allowed;
        bool echoCancellation = true;
        bool voiceProcessing = false;
        bool running = false;
        bool muted = false;
        TalkAudioEngine::BufferHandler tap;
        std::function<void()> onChange;
        std::function<void()> onPlayedBack;
        size_t scheduled = 0;
        qint64 rendered = 0;
        double latency = 0;
    };
    template <typename F>
    void with(F body) {
        std::lock_guard guard(m_state->lock);
        body(*m_state);
    }
    class Engine final : public TalkAudioEngine {
        // The state is reached through a pointer, so this const helper serves the setters as well
        // as the getters. The auto return type gives a copy, made before the lock is released.
        template <typename F>
        auto locked(F body) const {
            std::lock_guard guard(m_state->lock);
            return body(*m_state);
        }

    public:
        explicit Engine(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        // The state can outlive the engine, so its callbacks must be dropped here or the test
        // could call into an owner that is gone.
        ~Engine() override { stop(); }
        MicrophoneAccess access() const override {
            return locked([](State& s) { return s.access; });
        }
        QAudioFormat inputFormat() const override {
            return locked([](State& s) { return s.input; });
        }
        QAudioFormat outputFormat() const override {
            return locked([](State& s) { return s.output; });
        }
        void enableVoiceProcessing() override {
            locked([](State& s) {
                // Asks for processing but gets only what is available: with echo cancellation off
                // this stays false, which isVoiceProcessingActive() then shows.
                s.voiceProcessing = s.echoCancellation;
                return 0;
            });
        }
        bool isVoiceProcessingActive() const override {
            return locked([](State& s) { return s.voiceProcessing; });
        }
        void useClientFormat(const QAudioFormat& client) override {
            locked([&](State& s) {
                s.input = s.output = client;
                return 0;
            });
        }
        void setInputMuted(bool muted) override {
            locked([&](State& s) {
                s.muted = muted;
                return 0;
            });
        }
        void installTap(int, BufferHandler onBuffer) override {
            locked([&](State& s) {
                s.tap = std::move(onBuffer);
                return 0;
            });
        }
        void removeTap() override {
            locked([](State& s) {
                s.tap = nullptr;
                return 0;
            });
        }
        void setConfigurationChangeHandler(std::function<void()> onChange) override {
            locked([&](State& s) {
                s.onChange = std::move(onChange);
                return 0;
            });
        }
        void start() override {
            locked([](State& s) {
                s.running = true;
                return 0;
            });
        }
        bool isRunning() const override {
            return locked([](State& s) { return s.running; });
        }
        // Drops the pending playback callback without calling it, so finishPlayback() returns
        // false afterwards. Formats, mute and voice processing keep their values.
        void stop() override {
            locked([](State& s) {
                s.running = false;
                s.tap = nullptr;
                s.onChange = nullptr;
                s.onPlayedBack = nullptr;
                return 0;
            });
        }
        // Cancels only the section being played, also without its callback; the tap and the
        // running flag stay.
        void stopPlayer() override {
            locked([](State& s) {
                s.onPlayedBack = nullptr;
                return 0;
            });
        }
        // Holds one section at a time: a new one replaces the callback of the one before, which is
        // then never called.
        void schedule(std::vector<float> samples, std::function<void()> onPlayedBack) override {
            locked([&](State& s) {
                s.scheduled = samples.size();
                s.onPlayedBack = std::move(onPlayedBack);
                return 0;
            });
        }
        // Nothing to do, since progress comes from setRendered() and the end from
        // finishPlayback().
        void startPlayer() override {}
        // Gives a value even before anything was scheduled, so the empty optional is never
        // returned here.
        std::optional<qint64> playerSampleTime() const override {
            return locked([](State& s) { return s.rendered; });
        }
        double outputLatency() const override {
            return locked([](State& s) { return s.latency; });
        }

    private:
        std::shared_ptr<State> m_state;
    };
    std::shared_ptr<State> m_state;
};

} // namespace vellora::test
