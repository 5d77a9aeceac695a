#pragma once

#include "VelloraRealtimeVoiceIntegration/LiveVoicePeer.h"

#include <QByteArray>
#include <QString>
#include <QTimer>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vellora::test {

// The scripted live voice peer of the tests above the peer: answers an
// offer with a fixed SDP, records every send and microphone switch, lets a
// test deliver events from any thread, and closes at once, after a delay, or
// never. Header-only; usable by any test program that links the cloud
// integration library.
class ScriptedLivePeer final : public LiveVoicePeer {
public:
    struct Script {
        QString offer = QStringLiteral("v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n");
        std::optional<LiveVoicePeerError> offerFailure;
        std::optional<LiveVoicePeerError> acceptFailure;
        std::optional<LiveVoicePeerError> sendFailure;
        // None closes at once; a negative duration never finishes.
        std::optional<std::chrono::milliseconds> closeDelay;
    };

    explicit ScriptedLivePeer(EventHandler onEvent) : ScriptedLivePeer(std::move(onEvent), Script()) {}
    ScriptedLivePeer(EventHandler onEvent, Script script) : m_onEvent(std::move(onEvent)), m_script(std::move(script)) {}

    // A factory handing out this kind of peer and keeping the last one.
    static Factory factory(std::shared_ptr<std::shared_ptr<ScriptedLivePeer>> last, Script script) {
        return [last, script](EventHandler onEvent) -> std::shared_ptr<LiveVoicePeer> {
            auto peer = std::make_shared<ScriptedLivePeer>(std::move(onEvent), script);
            *last = peer;
            return peer;
        };
    }

    // From any thread; nothing once close() began.
    void deliver(const LiveVoicePeerEvent& event) {
        if (!m_closed) m_onEvent(event);
    }

    QCoro::Task<QString> createOffer() override {
        if (m_script.offerFailure) throw *m_script.offerFailure;
        ++m_offers;
        co_return m_script.offer;
    }
    QCoro::Task<> accept(QString answer) override {
        if (m_script.acceptFailure) throw *m_script.acceptFailure;
        std::lock_guard lock(m_mutex);
        m_answers.push_back(std::move(answer));
        co_return;
    }
    QCoro::Task<> send(QByteArray bytes) override {
        if (m_script.sendFailure) throw *m_script.sendFailure;
        std::lock_guard lock(m_mutex);
        m_sent.push_back(std::move(bytes));
        co_return;
    }
    QCoro::Task<> setMicrophoneEnabled(bool enabled) override {
        std::lock_guard lock(m_mutex);
        m_microphone.push_back(enabled);
        co_return;
    }
    QCoro::Task<> close() override {
        if (m_closed.exchange(true)) co_return;
        ++m_closeCalls;
        if (m_script.closeDelay) {
            if (m_script.closeDelay->count() < 0) co_await neverEnds();
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(*m_script.closeDelay);
            co_await timer;
        }
        m_closeFinished = true;
    }

    std::vector<QByteArray> sent() const {
        std::lock_guard lock(m_mutex);
        return m_sent;
    }
    std::vector<QString> answers() const {
        std::lock_guard lock(m_mutex);
        return m_answers;
    }
    std::vector<bool> microphoneSwitches() const {
        std::lock_guard lock(m_mutex);
        return m_microphone;
    }
    int offers() const { return m_offers; }
    int closeCalls() const { return m_closeCalls; }
    bool closeFinished() const { return m_closeFinished; }
    bool isClosed() const { return m_closed; }

private:
    static QCoro::Task<> neverEnds() {
        QTimer timer;
        co_await qCoro(&timer, &QTimer::timeout); // never started
    }

    EventHandler m_onEvent;
    Script m_script;
    mutable std::mutex m_mutex;
    std::vector<QByteArray> m_sent;
    std::vector<QString> m_answers;
    std::vector<bool> m_microphone;
    std::atomic<int> m_offers = 0;
    std::atomic<int> m_closeCalls = 0;
    std::atomic<bool> m_closed = false;
    std::atomic<bool> m_closeFinished = false;
};

} // namespace vellora::test
