/*
 * Checks how the recording model lists, opens, cancels, resumes and undoes recordings, both those
 * on disk and those the fake service reports. The fixtures build on one another: the first writes
 * local records and serves pages of sessions, the next adds a remote session with a resumable job,
 * and another gives that session a saved note and its change history. Tests change what the fake
 * answers through handlers and flags, call the model, then compare its phase and status with the
 * requests sent and the journals on disk. Flags and lists used by the handlers are shared with the
 * service's thread, so a flag has to be set before the call whose answer depends on it.
 */
#include "CloudRecordingTestSupport.h"

#include "VelloraCloudRecordIntegration/CloudLiveRecord.h"
#include "VelloraCloudRecordIntegration/CloudRecordJournal.h"

#include <QJsonArray>
#include <QProcess>
#include <thread>
#include <mutex>

namespace vellora::test {
namespace {

using Phase = CloudRecordModel::Phase;

// With an eight-character head, the part before the number is 24 characters long:
// uuidOf("5e000000", 7) gives 5e000000-0000-4000-8000-000000000007. The page handler counts on
// that length to read a number back out of a cursor.
QString uuidOf(const char* head, int n) { return QString::asprintf("%s-0000-4000-8000-%012d", head, n); }

// The operation id is the same for each record made here. A handler that answers for a session
// created through the client therefore replaces it with that session's own. The 48,000 samples are
// what the polling test later reads as 2 seconds.
QJsonObject sessionRecord(const QString& id, const QString& state, qint64 revision = 1) {
    return QJsonObject{{u"id"_s, id},
                       {u"operationId"_s, uuidOf("0e000000", 1)},
                       {u"mode"_s, u"record"_s},
                       {u"language"_s, u"en"_s},
                       {u"instructions"_s, CloudRecordModel::defaultInstructions},
                       {u"state"_s, state},
                       {u"revision"_s, revision},
                       {u"eventSequence"_s, 1},
                       {u"sourceBytes"_s, 0},
                       {u"sourceSamples"_s, 48'000},
                       {u"createdAt"_s, u"2026-01-01T10:00:00Z"_s},
                       {u"updatedAt"_s, u"2026-01-01T10:00:00Z"_s}};
}

std::string json(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString(); }

class CloudRecordList : public CloudRecordFixture {
protected:
    // Taken from a client for the account the fixture signs in with, so records written under it
    // count as that account's own.
    CloudVoiceIdentity identity() const {
        return notes->service().voice(recordAccount(), std::make_shared<NativeCloudVoiceTransport>()).identity();
    }
    // Asking the model for its directory makes sure that what a test writes lands where the model
    // looks.
    QString root() { return model().directory(); }

    // Pages of sessions: `total` sessions 50 a page; `cursors` names the
    // cursor each page answers with (none on the last).
    void servePages(int total, std::function<std::optional<QString>(int page)> cursorOf) {
        fake.on("GET", "/api/v1/voice/sessions", [total, cursorOf](const FakeService::Request& request) {
            const auto at = request.target.find("cursor=");
            int page = 0;
            // Skips the 7 characters of "cursor=" and the 24 before the number. A cursor ending in
            // 000000000019 thus gives page 19; a request without a cursor is page 0.
            if (at != std::string::npos) page = std::stoi(request.target.substr(at + 7 + 24)) % 1000;
            QJsonArray sessions;
            // The upper bound cuts the last page short: with 1001 sessions, page 20 runs from 1000
            // to 1001 and holds a single one.
            for (int i = page * 50; i < std::min(total, page * 50 + 50); ++i)
                sessions.append(sessionRecord(uuidOf("5e000000", i), u"transcribed"_s));
            QJsonObject body{{u"sessions"_s, sessions}, {u"hasMore"_s, false}};
            if (const std::optional<QString> cursor = cursorOf(page)) {
                // insert() replaces the false set above, so a page says there is more exactly when
                // it also names a cursor.
                body.insert(u"hasMore"_s, true);
                body.insert(u"cursor"_s, *cursor);
            }
            return FakeService::Response::json(200, json(body));
        });
    }

    // A finished live record of the account on disk.
    CloudLiveRecordListing liveRecord(std::function<void(CloudLiveRecordManifest&)> change) {
        // The change is applied through the record's own update and the listing is then read back
        // from disk, so a test selects what a real listing would give rather than an object built
        // in memory.
        auto record = CloudLiveRecord::create(root(), identity(), u"en"_s, startTime);
        runTask(record->update(std::move(change)));
        for (const auto& listing : CloudLiveRecord::list(root(), identity()))
            if (listing.id == record->localID()) return listing;
        // An ASSERT cannot be used in a function that returns a value, so the failure is noted and
        // an empty listing returned.
        ADD_FAILURE() << "the record is not listed";
        return {};
    }
};

TEST_F(CloudRecordList, PublishesAThousandRemoteSessionsAndRefusesOneMore) {
    // Pages 0 to 18 name a next cursor and page 19 does not: 20 pages of 50 make exactly 1000
    // sessions.
    servePages(1000, [](int page) { return page < 19 ? std::optional(uuidOf("c0000000", page + 1)) : std::nullopt; });
    runTask(model().refreshHistory());
    EXPECT_EQ(model().remoteSessions().size(), 1000u);
    EXPECT_TRUE(model().historyMessage().isEmpty());
    EXPECT_FALSE(model().loadingHistory());

    // One page more, holding only session 1000, takes the total past the limit.
    servePages(1001, [](int page) { return page < 20 ? std::optional(uuidOf("c0000000", page + 1)) : std::nullopt; });
    runTask(model().refreshHistory());
    EXPECT_EQ(model().historyMessage(), u"Cloud history exceeds its expected limit."_s);
    // A listing is published whole or not at all: the pages read before the limit was passed do
    // not replace what was shown.
    EXPECT_EQ(model().remoteSessions().size(), 1000u) << "the earlier list stays";
    EXPECT_EQ(model().historyProblem(), u"Cloud history exceeds its expected limit."_s);
}

TEST_F(CloudRecordList, ACursorFollowedEarlierInTheRunIsARepeatedPage) {
    // Page 0 leads to 1, page 1 to 2, and page 2 back to 1. That cursor is not the one just
    // followed but the one before it, so comparing with the latest cursor alone would let the loop
    // run on.
    servePages(150, [](int page) { return std::optional(uuidOf("c0000000", page == 2 ? 1 : page + 1)); });
    runTask(model().refreshHistory());
    EXPECT_EQ(model().historyMessage(), u"Cloud history repeated a page."_s);
    // The three pages that did arrive are not published either.
    EXPECT_TRUE(model().remoteSessions().empty());
}

TEST_F(CloudRecordList, AnUnconfirmedAccountListsOnlyWhatIsOnDisk) {
    // One record on disk gives the refresh something to list without the service.
    liveRecord([](CloudLiveRecordManifest& m) { m.finished = true; });
    notes->setSessionConfirmed(false);
    // Earlier requests are dropped, so the check below speaks for this refresh alone.
    fake.clearRequests();
    runTask(model().refreshHistory());
    EXPECT_EQ(model().liveRecords().size(), 1u);
    EXPECT_TRUE(model().remoteSessions().empty());
    EXPECT_TRUE(requests("GET", "/voice/sessions").empty());
    EXPECT_TRUE(model().historyPending()) << "the confirmation is still under way";
    EXPECT_FALSE(model().historyProblem());
    // No second refresh is made: the same list turns from pending to a problem as soon as the
    // account check is known to have failed.
    notes->setAccountCheckFailed(true);
    EXPECT_EQ(model().historyProblem(), NotesModel::unconfirmedAccountMessage);
}

TEST_F(CloudRecordList, ANewerListingSupersedesAnOlderOne) {
    std::mutex gate;
    // The test holds the gate from the start, so the first request stays unanswered until the
    // unlock below.
    std::unique_lock held(gate);
    int served = 0;
    fake.on("GET", "/api/v1/voice/sessions", [&](const FakeService::Request&) {
        const int call = ++served;
        // The guard lives only for this statement: it waits for the gate and gives it up at once.
        // Later calls do not touch it, so the second listing can be answered while the first still
        // waits.
        if (call == 1) std::lock_guard wait(gate);
        QJsonArray sessions{sessionRecord(uuidOf("5e000000", call), u"queued"_s)};
        return FakeService::Response::json(200, json(QJsonObject{{u"sessions"_s, sessions}, {u"hasMore"_s, false}}));
    });
    auto first = launch(model().refreshHistory());
    // The second refresh must not begin before the first request has reached the service, or the
    // two could swap their call numbers.
    ASSERT_TRUE(waitUntil([&] { return served == 1; }));
    runTask(model().refreshHistory());
    ASSERT_EQ(model().remoteSessions().size(), 1u);
    // The number in the id is the number of the call, which tells the two answers apart.
    EXPECT_EQ(model().remoteSessions().front().id, uuidOf("5e000000", 2));
    held.unlock();
    ASSERT_TRUE(waitUntil([&] { return *first; }));
    EXPECT_EQ(model().remoteSessions().front().id, uuidOf("5e000000", 2)) << "the older answer is dropped";
    // The superseded listing must not leave the loading mark on when it ends.
    EXPECT_FALSE(model().loadingHistory());
}

// One row of the table: how a new record's manifest is changed, and the phase and status that
// selecting it must then show. The name labels the test case.
struct LiveCase {
    const char* name;
    std::function<void(CloudLiveRecordManifest&)> change;
    Phase phase;
    QString status;
};

class CloudRecordSelectLive : public CloudRecordList, public ::testing::WithParamInterface<LiveCase> {};

TEST_P(CloudRecordSelectLive, ShowsTheRecordAsItsManifestSays) {
    const CloudLiveRecordListing listing = liveRecord(GetParam().change);
    runTask(model().select(listing));
    EXPECT_EQ(model().phase(), GetParam().phase);
    EXPECT_EQ(model().status(), GetParam().status);
    // Selecting a record also brings the window to the section that shows it.
    EXPECT_EQ(notes->section(), u"capture"_s);
    ASSERT_TRUE(model().live());
    EXPECT_EQ(model().liveTurns().size(), model().live()->turns.size());
    // Words read from a manifest are final, even in a recording that was cut off.
    for (const auto& turn : model().liveTurns()) EXPECT_TRUE(turn.completed);
}

// The item id is fixed, which is enough as long as a record holds a single turn.
CloudLiveRecordManifest::Turn turn(const char* text) { return {u"item"_s, QString::fromUtf8(text), std::nullopt}; }

// The rows cover what decides the outcome. A linked note means saved; a record that never finished
// was interrupted, whatever words it has; a finished one without a note depends on whether its
// turns hold more than blanks.
INSTANTIATE_TEST_SUITE_P(Table, CloudRecordSelectLive,
                         ::testing::Values(LiveCase{"saved",
                                                    [](CloudLiveRecordManifest& m) {
                                                        m.finished = true;
                                                        m.turns = {turn("Hello")};
                                                        m.noteID = u"note-1"_s;
                                                    },
                                                    Phase::saved, u"Note saved"_s},
                                           LiveCase{"savedWithBill",
                                                    [](CloudLiveRecordManifest& m) {
                                                        m.finished = true;
                                                        // No turns are set here: with a note linked, missing
                                                        // words do not turn the record into one without
                                                        // speech.
                                                        m.noteID = u"note-1"_s;
                                                        // 65 billed seconds are shown as 01:05, followed by
                                                        // the 2 credits and the balance of 8.
                                                        m.receipt = CloudLiveRecordManifest::Receipt{
                                                            65, std::nullopt, 65, 2, u"settled"_s, 8, u"user_stopped"_s};
                                                    },
                                                    Phase::saved, u"Note saved · 01:05 billed · 2 credits · 8 left"_s},
                                           LiveCase{"interrupted", [](CloudLiveRecordManifest& m) { m.turns = {turn("Half")}; },
                                                    Phase::attention, u"This recording was interrupted before it finished."_s},
                                           LiveCase{"blank",
                                                    [](CloudLiveRecordManifest& m) {
                                                        m.finished = true;
                                                        // A turn is present but holds only spaces, so
                                                        // counting turns would not be enough to find speech.
                                                        m.turns = {turn("  ")};
                                                    },
                                                    Phase::attention, u"No speech was transcribed."_s},
                                           LiveCase{"unsaved",
                                                    [](CloudLiveRecordManifest& m) {
                                                        // Like the blank case but with real words, so the
                                                        // only thing left to do is save the note.
                                                        m.finished = true;
                                                        m.turns = {turn("Words")};
                                                    },
                                                    Phase::attention,
                                                    u"The transcript is kept on this computer; the note was not saved yet."_s}),
                         caseName);

TEST_F(CloudRecordList, SelectingARecordWhoseBillWasClosingStoresTheFinalBill) {
    const QString session = QString::fromLatin1(FakeRealtimeRoutes::sessionID);
    const CloudLiveRecordListing listing = liveRecord([session](CloudLiveRecordManifest& m) {
        m.finished = true;
        m.sessionID = session;
        m.noteID = u"note-1"_s;
        // The bill is still closing: billed seconds and credits are unknown, and the balance of 40
        // dates from before the settlement.
        m.receipt = CloudLiveRecordManifest::Receipt{30, 29.5, std::nullopt, std::nullopt, u"closing"_s, 40, u"expired"_s};
    });
    // Selecting the record is all the test does; the model fetches the final bill by itself.
    runTask(model().select(listing));
    ASSERT_TRUE(model().live() && model().live()->receipt);
    EXPECT_EQ(model().live()->receipt->settlement, u"settled"_s);
    // The old balance of 40 is not carried into the settled receipt, which is why the status below
    // ends without the part that says how much is left.
    EXPECT_FALSE(model().live()->receipt->balanceAfter);
    // The close reason and the provider's seconds come from the stored receipt and must survive
    // the update.
    EXPECT_EQ(model().live()->receipt->closeReason, u"expired"_s);
    EXPECT_EQ(model().live()->receipt->providerSeconds, 29.5);
    // Read from disk again, since a bill updated only in memory would be asked for anew after a
    // restart.
    const auto stored = CloudLiveRecord::list(root(), identity());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front().manifest->receipt->settlement, u"settled"_s);
    EXPECT_EQ(model().status(), u"Note saved · 00:00 billed · 0 credits"_s);
}

TEST_F(CloudRecordList, AnUnreadableListingOrAnotherAccountsRecordIsNotOpened) {
    // A listing without a manifest stands for a record that could not be read; selecting it leaves
    // the model as it was.
    CloudLiveRecordListing unreadable{u"0e000000-0000-4000-8000-000000000001"_s, std::nullopt, u"Damaged."_s};
    runTask(model().select(unreadable));
    EXPECT_EQ(model().phase(), Phase::ready);

    CloudLiveRecordListing other = liveRecord([](CloudLiveRecordManifest& m) { m.finished = true; });
    // Only the last part of the identity differs. The service address, bundle and tenant still
    // match, so the check has to compare the whole identity to refuse this record.
    other.manifest->identity = CloudVoiceIdentity(other.manifest->identity.apiBase(), other.manifest->identity.bundleID(),
                                                  recordTenant, uuidOf("0f000000", 9));
    runTask(model().select(other));
    EXPECT_EQ(model().phase(), Phase::attention);
    EXPECT_EQ(model().status(), u"This recording belongs to a different account."_s);
    // The refusal comes before the record is opened, so none of its words are shown.
    EXPECT_FALSE(model().live());
}

TEST_F(CloudRecordList, AJournalWithoutASessionAsksForAdmissionAndSendsNothing) {
    { auto journal = CloudRecordJournal::create(root(), identity(), u"en"_s, CloudRecordModel::defaultInstructions); }
    const auto listed = CloudRecordJournal::list(root(), identity());
    ASSERT_EQ(listed.size(), 1u);
    // From here on the log holds only what the selection itself sends.
    fake.clearRequests();
    runTask(model().select(listed.front()));
    EXPECT_EQ(model().phase(), Phase::attention);
    EXPECT_EQ(model().status(), u"This recording still needs cloud admission. Its request can be retried safely."_s);
    EXPECT_EQ(model().selectedLocalID(), listed.front().id);
    // The journal was made on this computer and is not remote-only, so recovery is offered
    // although the service has no session for it yet.
    EXPECT_TRUE(model().canRecover());
    EXPECT_TRUE(requests("GET", "").empty());

    notes->setSessionConfirmed(false);
    runTask(model().select(listed.front())); // already selected: only refreshed, which needs a confirmed account
    EXPECT_EQ(model().status(), u"This recording still needs cloud admission. Its request can be retried safely."_s);
}

// A session of the service with a resumable job at `generation`.
class CloudRecordRemote : public CloudRecordList {
protected:
    void SetUp() override {
        CloudRecordList::SetUp();
        const CloudVoiceClient voice = notes->service().voice(recordAccount(), std::make_shared<NativeCloudVoiceTransport>());
        // The session is created through the client and not the model, so the service knows it
        // while no journal exists on this computer.
        session = runTask(voice.create(uuidOf("0a000000", 1), u"en"_s, CloudRecordModel::defaultInstructions));
    }

    // Replaces the service's answer for the session. Until `resumed` is set, it reports a failed
    // session at `revision` with a resumable job. Afterwards it reports a queued one at the next
    // revision that can no longer be resumed, for example failed at 2, then queued at 3. The flag
    // is read at each request, so a test can switch the answer without a new handler.
    void serveResumable(qint64 generation, qint64 revision = 2) {
        const QString id = session.id;
        // The handler keeps its own copy, so it does not read the fixture's session from the
        // service's thread.
        const CloudVoiceSession record = session;
        fake.on("GET", "/api/v1/voice/sessions/" + id.toStdString(),
                [this, record, generation, revision](const FakeService::Request&) {
                    QJsonObject s{{u"id"_s, record.id},
                                  {u"operationId"_s, record.operationId},
                                  {u"mode"_s, u"record"_s},
                                  {u"language"_s, record.language},
                                  {u"instructions"_s, record.instructions},
                                  {u"state"_s, resumed ? u"queued"_s : u"failed"_s},
                                  {u"revision"_s, resumed ? revision + 1 : revision},
                                  {u"eventSequence"_s, 1},
                                  {u"sourceBytes"_s, 0},
                                  {u"sourceSamples"_s, 0},
                                  {u"createdAt"_s, record.createdAt},
                                  {u"updatedAt"_s, record.updatedAt}};
                    QJsonObject job{{u"state"_s, u"stopped"_s}, {u"billingState"_s, u"settled"_s},
                                    {u"attempts"_s, 1},         {u"admissionGeneration"_s, generation},
                                    {u"resumable"_s, !resumed}, {u"resumeStatus"_s, u"available"_s}};
                    return FakeService::Response::json(
                        200, json(QJsonObject{{u"session"_s, s}, {u"sources"_s, QJsonArray()}, {u"job"_s, job}}));
                });
    }

    // The operation ids in the order the requests came in, failed attempts included. Equal
    // neighbours mean that a retry was sent as the same operation.
    std::vector<QString> resumeOperations() const {
        std::vector<QString> ids;
        for (const auto& r : requests("POST", "/resume"))
            ids.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object().value(u"operationId"_s).toString());
        return ids;
    }

    CloudVoiceSession session;
    std::atomic<bool> resumed{false};
};

TEST_F(CloudRecordRemote, ARemoteSessionGetsOneJournalAndIsCancelledThroughIt) {
    runTask(model().select(session));
    EXPECT_EQ(model().phase(), Phase::attention);
    EXPECT_EQ(model().status(), u"Saved recording available · Recover to finish uploading"_s);
    ASSERT_TRUE(model().selectedManifest());
    // The journal made on selection holds no audio, only the means to keep track of actions on the
    // remote session.
    EXPECT_TRUE(model().selectedManifest()->remoteOnly);
    EXPECT_FALSE(model().canRecover()) << "a remote-only journal has no audio here";
    EXPECT_EQ(CloudRecordJournal::list(root(), identity()).size(), 1u);

    // Selected again through a fresh model: the journal on disk is used.
    recorder.reset();
    // With the old model gone, nothing in memory links the session to its journal; a second
    // journal here would split the record of its actions.
    runTask(model().select(session));
    EXPECT_EQ(CloudRecordJournal::list(root(), identity()).size(), 1u);

    // The cancel goes through the model that found the journal on disk, not the one that made it.
    runTask(model().cancel());
    EXPECT_EQ(model().phase(), Phase::cancelled);
    EXPECT_EQ(model().status(), u"Recording cancelled. Its saved audio was kept."_s);
}

TEST_F(CloudRecordRemote, ARepeatedResumeSendsTheSameOperationAndGenerationThirtyTwoIsRefused) {
    serveResumable(4);
    runTask(model().select(session));
    ASSERT_EQ(model().status(), u"The remaining audio needs your approval to continue with Pro credits."_s);
    // Only the first attempt fails. The service has not said whether it took the request, so the
    // model must keep the operation for the next try.
    fake.respondOnce("POST", "/api/v1/voice/sessions/" + session.id.toStdString() + "/resume",
                     FakeService::Response::json(503, R"({"error":{"code":"unavailable","message":"Try later."}})"));
    runTask(model().resume());
    EXPECT_EQ(model().phase(), Phase::attention);
    resumed = false;
    // The session still reads as resumable, so the refresh leaves the continuation open to be
    // asked for again.
    runTask(model().refreshSelected());
    // Set before the second attempt, so that a session read after the accepted request is already
    // queued at revision 3.
    resumed = true;
    runTask(model().resume());
    const auto sent = resumeOperations();
    ASSERT_EQ(sent.size(), 2u);
    // A new id here could start, and charge for, a second continuation.
    EXPECT_EQ(sent[0], sent[1]);
    EXPECT_EQ(model().phase(), Phase::processing);
    EXPECT_EQ(model().status(), u"Audio verified · Waiting for cloud transcription"_s);
    const auto actions = CloudRecordJournal::list(root(), identity()).front().manifest->actions;
    // The retry completes the action logged by the first attempt instead of adding another.
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_TRUE(actions.front().completed);

    resumed = false;
    // The last answer shown was at revision 3, so the default of 2 would look older than what the
    // model already has.
    serveResumable(32, 10); // a newer revision than the one shown
    runTask(model().refreshSelected());
    runTask(model().resume());
    EXPECT_EQ(model().status(), u"This recording has reached its continuation limit."_s);
    // The limit is checked before the request: the count stays at the two sent earlier.
    EXPECT_EQ(resumeOperations().size(), 2u) << "nothing was sent";
}

// A session whose note was saved in one batch, with its change history.
class CloudRecordUndo : public CloudRecordRemote {
protected:
    void SetUp() override {
        CloudRecordRemote::SetUp();
        const std::string id = session.id.toStdString();
        // The session and its result change together: at revision 3 the batch stands, and at
        // revision 4 it is undone. The higher revision lets the model take the new answer as
        // newer.
        fake.on("GET", "/api/v1/voice/sessions/" + id, [this](const FakeService::Request&) {
            QJsonObject s = sessionRecord(session.id, u"transcribed"_s, undone ? 4 : 3);
            // sessionRecord() puts in its fixed operation id, which must give way to the one this
            // session was created with.
            s.insert(u"operationId"_s, session.operationId);
            QJsonObject result{{u"disposition"_s, u"saved"_s},
                               {u"batchID"_s, u"batch-1"_s},
                               {u"noteIDs"_s, QJsonArray{noteID}},
                               {u"undone"_s, bool(undone)}};
            return FakeService::Response::json(
                200, json(QJsonObject{{u"session"_s, s}, {u"sources"_s, QJsonArray()}, {u"recordResult"_s, result}}));
        });
        // One batch with one change. Its batch and note ids match those in the session's result,
        // which ties the history entry to the saved note.
        fake.on("GET", "/api/v1/voice/sessions/" + id + "/changes", [this](const FakeService::Request&) {
            QJsonObject receipt{
                {u"schemaVersion"_s, 1},
                {u"batchID"_s, u"batch-1"_s},
                {u"sessionID"_s, session.id},
                {u"kind"_s, u"record"_s},
                {u"disposition"_s, u"saved"_s},
                {u"sequence"_s, u"7"_s},
                {u"createdAt"_s, u"2026-01-01T10:00:00Z"_s},
                {u"changes"_s,
                 QJsonArray{QJsonObject{
                     {u"noteID"_s, noteID}, {u"title"_s, u"Saved"_s}, {u"revision"_s, 1}, {u"operationIDs"_s, QJsonArray()}}}}};
            return FakeService::Response::json(
                200, json(QJsonObject{{u"data"_s, QJsonArray{QJsonObject{{u"receipt"_s, receipt}}}}, {u"hasMore"_s, false}}));
        });
        fake.on("POST", "/api/v1/voice/sessions/" + id + "/changes/batch-1/undo", [this](const FakeService::Request& request) {
            const QString operation =
                QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object().value(u"operationId"_s).toString();
            {
                std::lock_guard lock(mutex);
                // The operation is noted before the failure is decided, so a refused attempt is
                // counted too.
                undoOperations.push_back(operation);
                // exchange() clears the flag as it reads it, so one setting fails exactly one
                // request. `undone` stays false on that path, as nothing was undone.
                if (failNextUndo.exchange(false))
                    return FakeService::Response::json(503, R"({"error":{"code":"unavailable","message":"Later."}})");
            }
            undone = true;
            return FakeService::Response::json(200, json(QJsonObject{{u"schemaVersion"_s, 1},
                                                                     {u"batchID"_s, u"batch-1"_s},
                                                                     {u"sessionID"_s, session.id},
                                                                     {u"operationId"_s, operation},
                                                                     {u"createdAt"_s, u"2026-01-01T10:01:00Z"_s},
                                                                     {u"changes"_s, QJsonArray()}}));
        });
    }

    const QString noteID = uuidOf("0b000000", 1);
    std::atomic<bool> undone{false};
    std::atomic<bool> failNextUndo{false};
    // Guards the list of undo operations while the service's thread adds to it.
    std::mutex mutex;
    std::vector<QString> undoOperations;
};

TEST_F(CloudRecordUndo, AnUndoIsRefusedBeforeAnythingIsLoggedAndARepeatSendsTheSameOperation) {
    runTask(model().select(session));
    ASSERT_EQ(model().phase(), Phase::saved) << model().status().toStdString();
    // The single entry comes from the changes route and is what the undo calls below are given.
    ASSERT_EQ(model().history().size(), 1u);
    const CloudVoiceHistory::Entry entry = model().history().front();

    // A library request under way blocks the undo.
    notes->setLabelBusy(true);
    runTask(model().undo(entry));
    EXPECT_EQ(model().phase(), Phase::attention);
    EXPECT_EQ(model().status(), u"Wait for the current library request to finish before undoing these changes."_s);
    // An action logged before the refusal would later look like an undo that had been cut off, so
    // the journal must still be empty.
    EXPECT_TRUE(CloudRecordJournal::list(root(), identity()).front().manifest->actions.empty());
    notes->setLabelBusy(false);

    // The first attempt reaches the service and gets a 503, which leaves its action open in the
    // journal.
    failNextUndo = true;
    runTask(model().undo(entry));
    EXPECT_EQ(model().phase(), Phase::attention);
    runTask(model().undo(entry));
    ASSERT_EQ(undoOperations.size(), 2u);
    // The second attempt takes the operation id from the open action, so a service that had
    // already carried out the first would recognise it.
    EXPECT_EQ(undoOperations[0], undoOperations[1]);
    // Success and failure both end in this phase, so the status is what tells them apart.
    EXPECT_EQ(model().phase(), Phase::attention);
    EXPECT_EQ(model().status(), u"The saved note was undone. The original transcript is kept."_s);
    const auto actions = CloudRecordJournal::list(root(), identity()).front().manifest->actions;
    // Refusal, failure and success together leave a single action.
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_TRUE(actions.front().completed);
    EXPECT_EQ(actions.front().kind, u"undo"_s);

    CloudVoiceHistory::Entry already = entry;
    // Any receipt marks the entry as undone, even an empty one; the model then has nothing left to
    // ask for.
    already.undo = CloudVoiceUndoReceipt{};
    runTask(model().undo(already));
    EXPECT_EQ(undoOperations.size(), 2u) << "an undone batch is not sent again";
}

TEST_F(CloudRecordUndo, OpeningTheSavedNoteShowsItOrSaysItIsGone) {
    runTask(model().select(session));
    ASSERT_EQ(model().phase(), Phase::saved);
    // The session's result names a note that the library does not hold, so opening it can only end
    // in the message.
    runTask(model().openSavedNote());
    EXPECT_EQ(model().status(), u"The note is no longer in this library. Its original transcript is kept in this session."_s);
    // A missing note changes the status but not the phase: the recording itself was saved.
    EXPECT_EQ(model().phase(), Phase::saved);
}

class CloudRecordResumeCrash : public CloudRecordRemote {};

// The child dies between the journal's prepared continuation and its
// completion: the relaunched model sends the same operation, and the
// journal keeps the action open until the service has answered.
TEST_F(CloudRecordResumeCrash, AContinuationCutOffIsRepeatedWithTheSameOperation) {
    // The child gives up with exit code 7 unless the session it selects has a resumable job, so
    // this answer must be in place before it starts.
    serveResumable(4);
    // Shared with the service's thread, which may outlive a failed assertion.
    auto arrived = std::make_shared<std::atomic<bool>>(false);
    auto release = std::make_shared<std::atomic<bool>>(false);
    // Holds the child's resume request on the service's thread until `release` is set. Once it is,
    // later resume requests pass straight through, which the relaunched model's own request needs.
    recordRoutes.beforeAnswer([arrived, release](const FakeService::Request& request) {
        if (request.method != "POST" || !request.path.ends_with("/resume") || *release) return;
        *arrived = true;
        while (!*release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    QProcess child;
    // The child works on this fixture's data folder, so the journal it writes is the one the model
    // here finds.
    child.start(QStringLiteral(CLOUD_RECORD_CHILD),
                {fakeServiceBase(fake).toString(), folder.path(), recordToken, u"resume"_s, session.id});
    ASSERT_TRUE(child.waitForStarted(10'000));
    // The result is kept and asserted only after the child is killed and the request let go; a
    // failed assertion here would leave both waiting.
    const bool reached = waitUntil([&] { return bool(*arrived); }, std::chrono::seconds(30));
    child.kill();
    child.waitForFinished(10'000);
    *release = true;
    ASSERT_TRUE(reached) << "exit " << child.exitCode();
    const auto journals = CloudRecordJournal::list(root(), identity());
    ASSERT_EQ(journals.size(), 1u);
    ASSERT_EQ(journals.front().manifest->actions.size(), 1u);
    // The request had arrived but no answer had come back, so the action was written before
    // sending and is still open.
    EXPECT_FALSE(journals.front().manifest->actions.front().completed);

    // The session is selected while it still reads as resumable; only then is the flag set, so
    // that the model offers the continuation at all.
    runTask(model().select(session));
    resumed = true;
    runTask(model().resume());
    const auto sent = resumeOperations();
    // One request is the killed child's, the other this model's.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], sent[1]);
    // These journals were read before the resume, so the id is the one the child had written to
    // disk.
    EXPECT_EQ(sent[0], journals.front().manifest->actions.front().operationID);
    // A fresh listing is needed, because the earlier one is a picture of the journal before the
    // answer.
    const auto after = CloudRecordJournal::list(root(), identity()).front().manifest->actions;
    ASSERT_EQ(after.size(), 1u);
    EXPECT_TRUE(after.front().completed);
    recordRoutes.beforeAnswer({});
}

TEST_F(CloudRecordRemote, PollingStopsAfterOneHundredEightyPassesWithTheContinuingSentence) {
    const QString id = session.id;
    // The same state and revision each time: the session never moves on, so only the pass limit
    // can end the polling.
    fake.on("GET", "/api/v1/voice/sessions/" + id.toStdString(), [this](const FakeService::Request&) {
        QJsonObject s = sessionRecord(session.id, u"transcribing"_s, 2);
        s.insert(u"operationId"_s, session.operationId);
        return FakeService::Response::json(200, json(QJsonObject{{u"session"_s, s}, {u"sources"_s, QJsonArray()}}));
    });
    runTask(model().select(session));
    ASSERT_EQ(model().phase(), Phase::processing);
    // The selection has read the session already; clearing leaves the polls alone to be counted.
    fake.clearRequests();
    for (int pass = 0; pass < 180; ++pass) {
        const std::size_t before = requests("GET", id.toStdString()).size();
        // The model must be asleep before the clock moves, or the step would pass before there is
        // a sleep for it to end.
        ASSERT_TRUE(waitUntil([&] { return ticks.pending() == 1; })) << "pass " << pass;
        // 180 passes of 3 seconds make 540 seconds on the manual clock, with no such wait in real
        // time.
        ticks.advance(3);
        // Waiting for the request ties each step to one poll, so that passes cannot run together
        // and spoil the count.
        ASSERT_TRUE(waitUntil([&] { return requests("GET", id.toStdString()).size() > before; })) << "pass " << pass;
    }
    ASSERT_TRUE(waitUntil([&] { return model().status().startsWith(u"Cloud processing continues"_s); }));
    EXPECT_EQ(model().status(), u"Cloud processing continues. Refresh to check for the saved note."_s);
    // Giving up on polling is not a failure: the service may still finish, so the phase does not
    // change.
    EXPECT_EQ(model().phase(), Phase::processing);
    // One more step shows that no sleep is left that would poll again; the count below stays at
    // 180.
    ticks.advance(3);
    expectNothingFor(std::chrono::milliseconds(50));
    EXPECT_EQ(requests("GET", id.toStdString()).size(), 180u);
    EXPECT_DOUBLE_EQ(model().seconds(), 2.0) << "48,000 samples at 24 kHz";
}

TEST_F(CloudRecordRemote, ASignOutWhileTheServiceHoldsTheSnapshotPublishesNothing) {
    // The hook runs on the service's thread and signs out on the thread of `notes`. The blocking
    // call returns only when that is done, so the snapshot is certain to arrive after the
    // sign-out. From the thread of `notes` itself such a call would deadlock.
    recordRoutes.beforeAnswer([this](const FakeService::Request& request) {
        if (request.method == "GET" && request.path.ends_with(session.id.toStdString()))
            QMetaObject::invokeMethod(
                notes.get(), [this] { notes->setSession(std::nullopt); }, Qt::BlockingQueuedConnection);
    });
    runTask(model().select(session));
    // The late answer belongs to an account that is no longer signed in: it is dropped, and the
    // model ends idle rather than busy or in an error.
    EXPECT_FALSE(model().snapshot());
    EXPECT_FALSE(model().isBusy());
    EXPECT_EQ(model().phase(), Phase::ready);
    // The hook refers to this fixture, so it is taken out before the test ends.
    recordRoutes.beforeAnswer({});
}

} // namespace
} // namespace vellora::test
