// The time from createOffer() to an open data channel between the webrtcbin
// peer and an answering webrtcbin on loopback, reported without a budget.
// The peer opens the default microphone and output, so the benchmark runs
// itself under a private sound server (Tests/Support/with_pulse.sh): without
// one its pipeline stops and the channel never opens, and the desktop's own
// server would play the answering peer's tone aloud.
#include "VelloraLiveIntegration/WebRTCLivePeer.h"

#include "AnsweringWebRtcPeer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QCoro/QCoroTask>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <exception>
#include <string>
#include <unistd.h>
#include <vector>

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
        std::string failure;
        auto connect = [](std::shared_ptr<vellora::WebRTCLivePeer> peer, vellora::test::AnsweringWebRtcPeer* answering,
                          bool* done, std::string* failure) -> QCoro::Task<> {
            try {
                const QString offer = co_await peer->createOffer();
                co_await peer->accept(QString::fromStdString(answering->answer(offer.toStdString())));
            } catch (const std::exception& error) {
                *failure = error.what();
            }
            *done = true;
        };
        auto task = connect(peer, &answering, &done, &failure);
        QElapsedTimer clock;
        clock.start();
        while ((!done || !open) && failure.empty() && clock.elapsed() < 20'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!failure.empty())
            state.SkipWithError(("the peer failed: " + failure).c_str());
        else if (!open)
            state.SkipWithError("the data channel did not open");
        auto closing = peer->close();
        while (!closing.isReady()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

} // namespace

BENCHMARK(offerToChannelOpen)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

int main(int argc, char** argv) {
    // Once: run again under the private sound server, which exports the
    // marker to the run it starts.
    if (!std::getenv("VELLORA_BENCH_PRIVATE_PULSE")) {
        ::setenv("VELLORA_BENCH_PRIVATE_PULSE", "1", 1);
        std::vector<char*> arguments{const_cast<char*>("sh"), const_cast<char*>(VELLORA_WITH_PULSE)};
        for (int i = 0; i < argc; ++i) arguments.push_back(argv[i]);
        arguments.push_back(nullptr);
        ::execv("/bin/sh", arguments.data());
        std::perror("live_peer_bench: with_pulse.sh");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
