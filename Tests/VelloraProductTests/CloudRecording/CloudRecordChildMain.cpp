// Runs one live cloud recording through the cloud recording model against a
// test's fake service until it is killed, so that a test can SIGKILL the
// model in mid-flight.
//
//   cloud_record_child <service base> <data folder> <token>
//       records one turn ("Crash-safe words"), prints "capturing <local id>",
//       stops and waits, through the note's saving, to be killed.
//   cloud_record_child <service base> <data folder> <token> capture
//       records one turn, lets the recording clock run 15 s so that the
//       ledger holds them, prints "capturing <local id>" and keeps capturing
//       until it is killed.
//   cloud_record_child <service base> <data folder> <token> resume <session>
//       selects the service's session and asks for its paid continuation,
//       waiting for the answer until it is killed.
#include "CloudRecordingTestSupport.h"

#include "VelloraProduct/Models/CloudVoice/CloudVoiceOpenSessions.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    using namespace vellora;
    using namespace vellora::test;
    QCoreApplication app(argc, argv);
    if (argc < 4 || argc > 6) return 2;
    const bool keepCapturing = argc == 5 && QByteArray(argv[4]) == "capture";
    if (argc == 5 && !keepCapturing) return 2;
    const ServiceConfiguration configuration(QString::fromLocal8Bit(argv[1]), ServiceConfiguration::developmentBundleID, true);
    const QString data = QString::fromLocal8Bit(argv[2]);
    NotesPlatform platform;
    platform.browserSessions = std::make_shared<NoBrowser>();
    NotesModel notes(ProductService(configuration, std::make_shared<MemoryStorage>(QString::fromLocal8Bit(argv[3]))),
                     data + u"/Data/Local"_s, true, BillingFollowUp({}, [](const QUrl&) { return false; }),
                     AccountCheckRetry({}, {}), platform);
    notes.setSession(recordAccount());
    notes.setSessionConfirmed(true);

    auto peer = std::make_shared<std::shared_ptr<ScriptedLivePeer>>();
    ManualClock ticks;
    CloudRecordModel::Configuration config;
    config.peerFactory = ScriptedLivePeer::factory(peer, {});
    config.microphonePermission = []() -> QCoro::Task<bool> { co_return true; };
    config.sleep = ticks.sleeper();
    // The fake's sessions are reserved from 10:00 on this day.
    auto clock = std::make_shared<QDateTime>(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC);
    config.now = [clock] { return *clock; };
    config.talkEngine = std::make_shared<StubTalkEngine>();
    CloudRecordModel model(notes.voiceContext(), config);

    if (argc == 6) {
        const CloudVoiceClient voice = notes.service().voice(recordAccount(), std::make_shared<NativeCloudVoiceTransport>());
        const CloudVoiceSnapshot snapshot = runTask(voice.snapshot(QString::fromLocal8Bit(argv[5])));
        runTask(model.select(snapshot.session));
        if (!model.snapshot() || !model.snapshot()->job || !model.snapshot()->job->resumable) return 7;
        launch(model.resume());
        return app.exec();
    }
    auto started = launch(model.start());
    if (!waitUntil([&] { return *peer && !(*peer)->answers().empty(); })) return 3;
    (*peer)->deliver(LiveVoicePeerEvent::message(transcriptionCreated()));
    if (!waitUntil([&] { return *started; }) || model.phase() != CloudRecordModel::Phase::capturing) return 4;
    (*peer)->deliver(LiveVoicePeerEvent::message(transcriptionCompleted("item-1", "Crash-safe words")));
    if (!waitUntil([&] { return model.liveTurns().size() == 1; })) return 5;
    if (keepCapturing) {
        // The clock's round at 15 s writes the seconds into the ledger.
        if (!waitUntil([&] { return ticks.pending() == 1; })) return 8;
        *clock = clock->addMSecs(15'200);
        ticks.advance(1);
        const auto touched = [&] {
            const auto entry = notes.openCloudVoice().entry(*model.runningSessionID());
            return entry && entry->startedAt && entry->startedAt->secsTo(entry->lastSeenAt) >= 15;
        };
        if (!model.runningSessionID() || !waitUntil(touched)) return 9;
    }
    const QByteArray line = "capturing " + model.live()->localID.toUtf8() + "\n";
    if (::write(STDOUT_FILENO, line.constData(), static_cast<size_t>(line.size())) != line.size()) return 6;
    if (!keepCapturing) launch(model.stop());
    return app.exec();
}
