// The time from createOffer() to an open data channel between the webrtcbin
// peer and an answering webrtcbin on loopback, reported without a budget.
// Needs a sound server (run it under Tests/Support/with_pulse.sh).
#include "VelloraLiveIntegration/WebRTCLivePeer.h"

#include "AnsweringWebRtcPeer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QCoro/QCoroTask>
#include <atomic>
#include <benchmark/benchmark.h>

namespace {

void offerToChannelOpen(benchmark::State& state) {
    int argc = 0;
    static QCoreApplication app(argc, nullptr);
    for (auto _ : state) {
        vellora::test::AnsweringWebRtcPeer answering;
        std::atomic<bool> open = false;
        auto peer = std::make_shared<vellora::WebRTCLivePeer>(
            [&open](const vellora::LiveVoicePeerEvent& event) {
                if (event.kind == vellora::LiveVoicePeerEvent::Case::channelOpen) open = true;
            },
            vellora::WebRTCLivePeerConfiguration{{QStringLiteral("127.0.0.1")}, {}});
        bool done = false;
        auto connect = [](std::shared_ptr<vellora::WebRTCLivePeer> peer, vellora::test::AnsweringWebRtcPeer* answering,
                          bool* done) -> QCoro::Task<> {
            const QString offer = co_await peer->createOffer();
            co_await peer->accept(QString::fromStdString(answering->answer(offer.toStdString())));
            *done = true;
        };
        auto task = connect(peer, &answering, &done);
        QElapsedTimer clock;
        clock.start();
        while ((!done || !open) && clock.elapsed() < 20'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!open) state.SkipWithError("the data channel did not open");
        auto closing = peer->close();
        while (!closing.isReady()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

} // namespace

BENCHMARK(offerToChannelOpen)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

BENCHMARK_MAIN();
