/*
 * Runs CloudRecordTransfer between a real journal on disk and a client that talks to a fake
 * service. The usual path creates a journal, admits it, captures audio and submits; tests break in
 * with an error answer, a stop, a cancellation or work the service already holds. Results are read
 * from the returned session state, the journal's snapshot, and the service's request log and
 * stored objects. The large recordings are needed to get several parts, since a part ends at
 * 24,000,000 bytes.
 */
#include "CloudRecordTestSupport.h"

#include "VelloraCloudRecordIntegration/CloudRecordTransfer.h"

#include "CloudVoiceClientTests/CloudVoiceServiceFixture.h"

#include <QThread>
#include <atomic>

namespace vellora {
namespace {

using namespace test::record;
using test::FakeService;
using test::runTask;
using test::voice::failureOf;
using test::voice::VoiceFailure;

constexpr auto longTask = std::chrono::seconds(120);

class Transfer : public test::voice::VoiceServiceFixture {
protected:
    // A journal of this account with `bytes` bytes of captured audio.
    std::shared_ptr<CloudRecordJournal> recorded(qint64 bytes) {
        auto journal =
            CloudRecordJournal::create(temp.path(), client().identity(), QStringLiteral("en"), QStringLiteral("Keep names."));
        pcm = test::patternPCM(bytes);
        // Admitted first: a capture starts only once the session is bound.
        runTask(CloudRecordTransfer(journal, client()).admit());
        capture(*journal, pcm);
        return journal;
    }
    // Needs a bound session, a seal and a part index in range: the optionals and the vector are
    // read unchecked.
    std::string objectOf(const CloudRecordManifest& manifest, std::size_t part) const {
        return routes.objectPath(manifest.sessionID->toStdString(), manifest.seal->parts[part].manifest.sourceId.toStdString());
    }
    // Takes a whole log entry, method and path, whereas callers give countPrefix the start of a
    // path without a method.
    std::size_t count(const std::string& entry) const {
        const auto log = requestLog();
        return static_cast<std::size_t>(std::count(log.begin(), log.end(), entry));
    }
    std::size_t countPrefix(const std::string& prefix) const { return requestLog(prefix).size(); }
    std::string sessionPath(const CloudRecordManifest& manifest) const {
        return "/api/v1/voice/sessions/" + manifest.sessionID->toStdString();
    }
    // An empty action gives a path ending in a slash, which as a prefix covers every action on
    // that part.
    std::string sourcePath(const CloudRecordManifest& manifest, std::size_t part, const char* action) const {
        return sessionPath(manifest) + "/sources/" + manifest.seal->parts[part].manifest.sourceId.toStdString() + "/" + action;
    }
    // Every part stored once, byte for byte the captured audio behind its header.
    void expectStoredOnce(const CloudRecordManifest& manifest) {
        for (std::size_t i = 0; i < manifest.seal->parts.size(); ++i) {
            const CloudRecordPart& part = manifest.seal->parts[i];
            // The ASSERT leaves this helper before an empty optional would be read, though the
            // calling test goes on. Comparing inside EXPECT_TRUE keeps a mismatch from printing
            // megabytes of audio.
            const auto stored = routes.storedObject(objectOf(manifest, i));
            ASSERT_TRUE(stored) << i;
            EXPECT_EQ(static_cast<qint64>(stored->size()), part.manifest.byteLength);
            EXPECT_TRUE(QByteArray::fromStdString(*stored).sliced(44)
                        == pcm.sliced(part.startByte, part.endByte - part.startByte))
                << i;
            EXPECT_EQ(count("PUT " + objectOf(manifest, i)), 1u) << i;
        }
    }

    test::TempFolder temp;
    QByteArray pcm;
};

TEST_F(Transfer, submitSealsUploadsAndClosesTheInputOfAThreePartRecording) {
    const auto journal = recorded(48'000'002);
    // The temporary transfer lives until the full expression ends, so it outlasts the task that
    // runTask waits for.
    const CloudVoiceSnapshot snapshot = runTask(CloudRecordTransfer(journal, client()).submit(), longTask);
    const CloudRecordManifest manifest = runTask(journal->snapshot());
    ASSERT_TRUE(manifest.seal);
    std::vector<qint64> waves;
    for (const CloudRecordPart& part : manifest.seal->parts) waves.push_back(part.manifest.byteLength);
    // 48,000,002 bytes split into 24,000,000, 24,000,000 and 2, and each wave adds its 44-byte
    // header.
    EXPECT_EQ(waves, (std::vector<qint64>{24'000'044, 24'000'044, 46}));
    expectStoredOnce(manifest);
    EXPECT_EQ(snapshot.session.state, QStringLiteral("queued"));
    EXPECT_EQ(snapshot.sources.size(), 3u);
    EXPECT_EQ(manifest.verifiedSourceIDs.size(), 3);
    EXPECT_TRUE(manifest.closeInputRequested && manifest.inputClosed && !manifest.cancellationRequested);
    EXPECT_EQ(count("POST " + sessionPath(manifest) + "/close-input"), 1u);
    EXPECT_EQ(routes.sessionCount(), 1u);
}

TEST_F(Transfer, admissionRepeatsItsOperationIdentifierAfterALostAnswer) {
    const auto journal = CloudRecordJournal::create(temp.path(), client().identity(), QStringLiteral("ro"), QString());
    // The identifier is in the journal before any request is sent, so a retry can repeat it and
    // the service can match it to the session it already made.
    const QString operation = runTask(journal->snapshot()).createOperationID;
    CloudRecordTransfer transfer(journal, client());
    // The service made the session, but its answer never arrived.
    runTask(client().create(operation, QStringLiteral("ro"), QString()));
    fake.respondOnce("POST", "/api/v1/voice/sessions", FakeService::Response::json(503, "{}"));
    EXPECT_EQ(failureOf([&] { runTask(transfer.admit()); }).status, 503);
    EXPECT_FALSE(runTask(journal->snapshot()).sessionID);
    const CloudRecordManifest admitted = runTask(transfer.admit());
    EXPECT_TRUE(admitted.sessionID);
    EXPECT_EQ(routes.sessionCount(), 1u);
    for (const auto& request : fake.requests()) {
        if (request.method != "POST" || request.path != "/api/v1/voice/sessions") continue;
        // The loop also covers the direct create() above; all these requests must carry one
        // identifier, or a second session would appear.
        EXPECT_NE(request.body.find("\"operationId\":\"" + operation.toStdString() + "\""), std::string::npos);
    }
    // With the session in the journal, a further admit() returns the same manifest without asking
    // the service.
    fake.clearRequests();
    EXPECT_EQ(runTask(transfer.admit()), admitted);
    EXPECT_TRUE(fake.requests().empty());
}

TEST_F(Transfer, aSubmitStoppedBetweenPartsGoesOnFromTheNextPart) {
    const auto journal = recorded(24'000'004);
    // Sealing first fixes the source IDs, so the test can name request paths beforehand; submit()
    // then works with this seal.
    const CloudRecordManifest sealed = runTask(journal->seal());
    std::stop_source stop;
    const std::string firstComplete = sourcePath(sealed, 0, "complete");
    // The stop arrives while the service is answering the completion of part 0. That answer is
    // still journaled, hence one verified source, and the stop takes effect before any request for
    // part 1.
    routes.beforeAnswer([&, firstComplete](const FakeService::Request& request) {
        if (request.path == firstComplete) stop.request_stop();
    });
    CloudRecordTransfer transfer(journal, client());
    EXPECT_THROW(runTask(transfer.submit(stop.get_token()), longTask), CancelledError);
    EXPECT_EQ(runTask(journal->snapshot()).verifiedSourceIDs.size(), 1);
    EXPECT_EQ(countPrefix(sourcePath(sealed, 1, "")), 0u);

    routes.beforeAnswer(nullptr);
    EXPECT_EQ(runTask(transfer.submit(), longTask).session.state, QStringLiteral("queued"));
    expectStoredOnce(sealed);
    // The journal lists part 0 as verified, so the second submit does not ask to upload it again.
    EXPECT_EQ(count("POST " + sourcePath(sealed, 0, "upload")), 1u);
}

TEST_F(Transfer, aSubmitThatFailedOnPartTwoGoesOnFromThere) {
    const auto journal = recorded(24'000'004);
    const CloudRecordManifest sealed = runTask(journal->seal());
    // 24,000,004 bytes make two parts, so index 1 is the four-byte rest. Its upload request fails
    // once, after part 0 has been verified.
    fake.respondOnce("POST", sourcePath(sealed, 1, "upload"), FakeService::Response::json(503, "{}"));
    CloudRecordTransfer transfer(journal, client());
    EXPECT_EQ(failureOf([&] { runTask(transfer.submit(), longTask); }),
              (VoiceFailure{"Cloud voice is temporarily unavailable. Your source was kept. You can record free on this computer.",
                            503}));
    const CloudRecordManifest failed = runTask(journal->snapshot());
    EXPECT_EQ(failed.verifiedSourceIDs.size(), 1);
    // A closure needs every part verified, so a failed part must leave it unrequested.
    EXPECT_FALSE(failed.closeInputRequested);

    EXPECT_EQ(runTask(transfer.submit(), longTask).session.state, QStringLiteral("queued"));
    expectStoredOnce(sealed);
    EXPECT_EQ(runTask(journal->snapshot()).verifiedSourceIDs.size(), 2);
}

TEST_F(Transfer, partsTheServiceHoldsAreRecordedWithoutAnotherPut) {
    const auto journal = recorded(24'000'004);
    const CloudRecordManifest sealed = runTask(journal->seal());
    // Part 0 reached the service verified, part 1 only the storage, and
    // the journal recorded neither.
    runTask(client().upload(*sealed.sessionID, sealed.seal->parts[0].manifest, runTask(journal->wave(0))), longTask);
    routes.storeObject(objectOf(sealed, 1), runTask(journal->wave(1)).toStdString());
    // Forgets the requests of the preparation, so that the counts below describe submit() alone.
    fake.clearRequests();

    EXPECT_EQ(runTask(CloudRecordTransfer(journal, client()).submit(), longTask).session.state, QStringLiteral("queued"));
    EXPECT_EQ(countPrefix("/voice/v1/"), 0u);
    // Part 0 needs no request of its own, while part 1 goes straight to completion because its
    // object is already stored.
    EXPECT_EQ(countPrefix(sourcePath(sealed, 0, "")), 0u);
    EXPECT_EQ(count("POST " + sourcePath(sealed, 1, "upload")), 0u);
    EXPECT_EQ(count("POST " + sourcePath(sealed, 1, "complete")), 1u);
    EXPECT_EQ(runTask(journal->snapshot()).verifiedSourceIDs.size(), 2);
}

TEST_F(Transfer, aCancelDuringPartTwoOfFourStopsBeforePartThree) {
    const auto journal = recorded(72'000'002);
    const CloudRecordManifest sealed = runTask(journal->seal());
    ASSERT_EQ(sealed.seal->parts.size(), 4u);
    CloudRecordTransfer transfer(journal, client());
    // Keeps the cancelling task, so its result can be awaited after submit() has returned.
    std::optional<QCoro::Task<CloudVoiceSnapshot>> cancelling;
    std::atomic<bool> posted{false};
    const std::string secondPut = objectOf(sealed, 1);
    const QString file = journal->directory() + QStringLiteral("/recording.json");
    routes.beforeAnswer([&, secondPut, file](const FakeService::Request& request) {
        if (request.path != secondPut || posted.exchange(true)) return;
        // cancel() is posted to the application's thread, because the handler blocks its own while
        // it polls the journal, up to 500 times 10 ms or five seconds. With the request journaled
        // before this PUT is answered, submit() has to notice it before part three.
        QMetaObject::invokeMethod(qApp, [&] { cancelling.emplace(transfer.cancel()); });
        // The storage answers once the cancellation is journaled.
        for (int i = 0; i < 500 && !test::readAll(file).contains("\"cancellationRequested\":true"); ++i) QThread::msleep(10);
    });
    const CloudVoiceSnapshot stopped = runTask(transfer.submit(), longTask);
    EXPECT_EQ(stopped.session.state, QStringLiteral("cancelled"));
    ASSERT_TRUE(cancelling);
    EXPECT_EQ(runTask(std::move(*cancelling)).session.state, QStringLiteral("cancelled"));

    EXPECT_EQ(countPrefix(sourcePath(sealed, 2, "")), 0u);
    EXPECT_EQ(countPrefix(sourcePath(sealed, 3, "")), 0u);
    EXPECT_EQ(count("POST " + sessionPath(sealed) + "/close-input"), 0u);
    // Two cancel requests are logged and both tasks still report cancelled, so the service must
    // accept a repeat.
    EXPECT_EQ(count("POST " + sessionPath(sealed) + "/cancel"), 2u);
    const CloudRecordManifest manifest = runTask(journal->snapshot());
    EXPECT_TRUE(manifest.cancellationRequested && manifest.cancelled && !manifest.closeInputRequested);
}

TEST_F(Transfer, aSessionPastCapturingIsRecordedAndNothingIsSealed) {
    const auto journal = recorded(4'800);
    // The session has moved on although this journal is unsealed. submit() then notes the input as
    // closed, which is possible without a seal, and sends no source.
    routes.setSessionState(runTask(journal->snapshot()).sessionID->toStdString(), "transcribing");
    EXPECT_EQ(runTask(CloudRecordTransfer(journal, client()).submit()).session.state, QStringLiteral("transcribing"));
    const CloudRecordManifest manifest = runTask(journal->snapshot());
    EXPECT_FALSE(manifest.seal);
    EXPECT_TRUE(manifest.inputClosed);
    EXPECT_EQ(countPrefix(sessionPath(manifest) + "/sources"), 0u);
}

TEST_F(Transfer, admitAndSubmitExcludeEachOtherWhileCancelAndRefreshMayRun) {
    const auto journal = recorded(4'800);
    CloudRecordTransfer transfer(journal, client());
    // QCoro tasks start when called, so this submit already holds its claim when the next two
    // calls are refused. Their status 0 marks a local refusal without an HTTP answer.
    auto first = transfer.submit();
    EXPECT_EQ(failureOf([&] { runTask(transfer.submit()); }),
              (VoiceFailure{"This recording is already uploading. Its saved source was kept.", 0}));
    EXPECT_EQ(failureOf([&] { runTask(transfer.admit()); }),
              (VoiceFailure{"This recording already has a request in progress.", 0}));
    EXPECT_EQ(runTask(transfer.refresh()).session.state, QStringLiteral("capturing"));
    EXPECT_EQ(runTask(std::move(first)).session.state, QStringLiteral("queued"));
    // The claim ends with the first task, and submitting a finished recording again returns its
    // state.
    EXPECT_EQ(runTask(transfer.submit()).session.state, QStringLiteral("queued"));
}

TEST_F(Transfer, cancellingAJournalWithoutSessionAdmitsItFirst) {
    const auto journal = CloudRecordJournal::create(temp.path(), client().identity(), QStringLiteral("en"), QString());
    CloudRecordTransfer transfer(journal, client());
    // refresh() has no session to ask about and refuses locally, whereas cancel() first obtains
    // one and then cancels it.
    EXPECT_EQ(failureOf([&] { runTask(transfer.refresh()); }), (VoiceFailure{"This recording still needs cloud admission.", 0}));
    EXPECT_TRUE(fake.requests().empty());
    EXPECT_EQ(runTask(transfer.cancel()).session.state, QStringLiteral("cancelled"));
    const CloudRecordManifest manifest = runTask(journal->snapshot());
    EXPECT_TRUE(manifest.sessionID && manifest.cancellationRequested && manifest.cancelled);
    EXPECT_EQ(routes.sessionCount(), 1u);
}

TEST_F(Transfer, aClientOfAnotherAccountIsRefused) {
    const auto journal = CloudRecordJournal::create(temp.path(), identity(), QStringLiteral("en"), QString());
    // The check sits in the constructor, so a mismatched pair never yields a transfer that could
    // send audio.
    EXPECT_EQ(failureOf([&] { CloudRecordTransfer(journal, client()); }),
              (VoiceFailure{"Sign in to the original account before uploading this recording.", 401}));
}

} // namespace
} // namespace vellora
