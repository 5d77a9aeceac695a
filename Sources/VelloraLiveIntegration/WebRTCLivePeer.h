#pragma once

#include "VelloraDiagnostics/DiagnosticCategory.h"
#include "VelloraRealtimeVoiceIntegration/LiveVoicePeer.h"

#include <QStringList>
#include <memory>

namespace vellora {

// Where a peer gathers its ICE candidates.
struct WebRTCLivePeerConfiguration {
    // Local addresses to gather on; empty gathers on every address.
    QStringList localAddresses;
    // "stun://host:port" or "turn(s)://user:password@host:port"; none by default.
    QStringList iceServers;
    // The category of the peer's log lines: that of the session it carries.
    DiagnosticCategory category = DiagnosticCategory::cloudTalk;
};

// The live voice peer over one GStreamer webrtcbin pipeline: the default
// microphone (echo cancellation, noise suppression, gain control, high-pass
// filter) goes out as Opus, the far side's audio plays on the default
// output, and one ordered data channel "oai-events" carries text messages
// of up to 1 MiB (one larger than about 64 KiB arrives from webrtcbin in
// pieces, which are joined into the one message before it is reported).
// State lives on the peer's serial queue; GStreamer callbacks arrive on
// streaming threads and go straight to the event handler (nothing after
// close() begins). The microphone level is the level element's peak of
// every 0.2 s, reported once the answer is applied. Teardown (pipeline to
// NULL) runs on a worker thread, also when the peer is released without
// close(). Failures are LiveVoicePeerError; see LiveVoicePeer.
class WebRTCLivePeer final : public LiveVoicePeer {
public:
    explicit WebRTCLivePeer(EventHandler onEvent, WebRTCLivePeerConfiguration configuration = {});
    ~WebRTCLivePeer() override;

    // The factory the application injects: a new peer with the default
    // configuration; never throws.
    static std::shared_ptr<LiveVoicePeer> make(EventHandler onEvent);
    static Factory factory(WebRTCLivePeerConfiguration configuration);

    QCoro::Task<QString> createOffer() override;
    QCoro::Task<> accept(QString answer) override;
    QCoro::Task<> send(QByteArray bytes) override;
    QCoro::Task<> setMicrophoneEnabled(bool enabled) override;
    QCoro::Task<> close() override;

    struct Core;

private:
    std::shared_ptr<Core> m_core;
};

} // namespace vellora
