/*
 * Starts a second process that holds a conversation, kills it with SIGKILL at a chosen point, and
 * checks what a relaunched model does with the session left behind. Both processes share one
 * folder, one fake service and one account, so what the child leaves is found on disk or in the
 * service's records. A trial runs startChild, waitForReady and kill in that order. A fresh model
 * of the same account then sweeps the ledger, and the trial examines the requests the service
 * recorded.
 */
#include "TalkRelayTestSupport.h"

#include "VelloraProduct/Models/Talk/TalkRecoverySweep.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;
using Ledger = CloudVoiceOpenSessions;

class TalkRelayCrash : public TalkFixture {
protected:
    // A child process holding a conversation of the fixture's account, in
    // `mode`, until it says it is ready.
    void startChild(const QString& mode) {
        conversation(); // saves and confirms the account the child reads
        // The child parses this JSON for the session it enters in the ledger, so the same id must
        // turn up in the path of the close.
        const std::string session = FakeRealtimeRoutes::sessionJson(FakeRealtimeRoutes::sessionID, "live", "open",
                                                                    R"(,"talkPolicy":)" + FakeRealtimeRoutes::talkPolicyJson());
        child.start(QStringLiteral(TALK_RELAY_CHILD),
                    {folder.path(), fakeServiceBase(service).toString(), mode, QString::fromStdString(session)});
        ASSERT_TRUE(child.waitForStarted(10'000));
    }
    // Gathers the output piece by piece until a newline or the child's exit, so a child that dies
    // early ends the wait before the 30 s are over. An "error: ..." line also ends in a newline;
    // the comparison after the wait rejects it.
    void waitForReady() {
        QByteArray line;
        ASSERT_TRUE(waitUntil(
            [&] {
                line += child.readAllStandardOutput();
                return line.endsWith('\n') || child.state() == QProcess::NotRunning;
            },
            std::chrono::seconds(30)))
            << child.readAllStandardError().toStdString();
        ASSERT_EQ(line, "ready\n") << child.readAllStandardError().toStdString();
    }
    // SIGKILL cannot be caught, so no destructor or handler of the child runs. Waiting for its end
    // makes sure it no longer writes to the folder when the relaunch reads it.
    void kill() {
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10'000));
    }
    // The application launched again: a fresh model of the same account and
    // folder, whose confirmation runs the recovery sweep; then a second one.
    ConversationStub& relaunch() {
        // The stub was built over the model, so it has to go first.
        stub.reset();
        model.reset();
        ConversationStub& talk = conversation(false);
        // If the first sweep left the entry in the ledger, this one would send another close, and
        // the trials that expect exactly one would fail.
        runTask(model->cloudTalk().finishOpenSessions());
        return talk;
    }
    std::vector<QJsonObject> closeBodies(const std::string& suffix) const {
        std::vector<QJsonObject> out;
        for (const auto& request : voiceRequests(suffix))
            out.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object());
        return out;
    }

    QProcess child;
};

TEST_F(TalkRelayCrash, AKilledConversationIsClosedOnceAndKeepsItsChangesUndoable) {
    startChild(u"applied"_s);
    waitForReady();
    kill();
    ASSERT_EQ(tools->calls().size(), 2u);

    // Counted before the relaunch, because the fixture's first model and the child may have asked
    // for the billing status already.
    const int reloadsBefore = int(requestsTo("GET", "billing/status").size());
    relaunch();

    const auto closes = closeBodies("session/" + std::string(FakeRealtimeRoutes::sessionID) + "/close");
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].value(u"reason"_s).toString(), u"app_interrupted"_s);
    // The child wrote a start 60 s ago and a last sign of life 15 s ago: 60 - 15 = 45. The time
    // between the kill and the relaunch is not reported.
    EXPECT_EQ(closes[0].value(u"reportedSeconds"_s).toDouble(), 45);
    EXPECT_EQ(int(requestsTo("GET", "billing/status").size()), reloadsBefore + 1);
    EXPECT_TRUE(model->openCloudVoice().entries().empty());

    const auto calls = tools->calls();
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& call : calls) {
        EXPECT_EQ(call.state, "applied");
        EXPECT_FALSE(call.undoneBy);
    }
    const VoiceCloudToolCallListing listing = runTask(voiceClient().toolCalls(talkSessionID));
    ASSERT_EQ(listing.toolCalls.size(), 2u);
    for (const auto& entry : listing.toolCalls) EXPECT_TRUE(entry.canUndo);
    QStringList titles;
    for (const auto& note : cloudNotes.notes()) titles << note.value(u"title"_s).toString();
    EXPECT_EQ(titles, (QStringList{u"First"_s, u"Second"_s}));
}

TEST_F(TalkRelayCrash, TheEnginesKilledConversationIsClosedOnceByItsOwnSweep) {
    realtime.allowLiveClientEvents({"session.close", "response.create", "response.item.create"});
    startChild(u"engine"_s);
    waitForReady();
    kill();
    ASSERT_EQ(tools->calls().size(), 2u);
    // Read through a separate ledger object before any sweep, to keep the entry as the child left
    // it. Its times come from a running engine, so the expected seconds below are taken from it
    // and not fixed in advance.
    const auto left = Ledger(model->openCloudVoice().directory()).entries();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_FALSE(left[0].reason);

    // The application launched again, with nothing but its own engine.
    stub.reset();
    model.reset();
    const int reloadsBefore = int(requestsTo("GET", "billing/status").size());
    // Unlike conversation(), this installs no sweep over a stub, so the confirmation runs the
    // engine's own.
    NotesModel& notes = talkAccountModel();
    runTask(notes.restoreSession());
    ASSERT_TRUE(notes.sessionConfirmed());
    runTask(notes.cloudTalk().finishOpenSessions());

    const auto closes = closeBodies("session/" + std::string(FakeRealtimeRoutes::sessionID) + "/close");
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].value(u"reason"_s).toString(), u"app_interrupted"_s);
    EXPECT_EQ(closes[0].value(u"reportedSeconds"_s).toDouble(), left[0].reportedSeconds());
    EXPECT_EQ(int(requestsTo("GET", "billing/status").size()), reloadsBefore + 1);
    EXPECT_TRUE(notes.openCloudVoice().entries().empty());
    for (const auto& call : tools->calls()) {
        EXPECT_EQ(call.state, "applied");
        EXPECT_FALSE(call.undoneBy);
    }
    const VoiceCloudToolCallListing listing = runTask(voiceClient().toolCalls(talkSessionID));
    ASSERT_EQ(listing.toolCalls.size(), 2u);
    for (const auto& entry : listing.toolCalls) EXPECT_TRUE(entry.canUndo);
}

TEST_F(TalkRelayCrash, AWritingCallCutOffByTheKillIsAppliedAtMostOnce) {
    tools->holdAnswers(true);
    startChild(u"midRelay"_s);
    waitForReady();
    // The child prints "ready" before it sends the call, so the waiting answer is the sign that
    // the request has arrived.
    ASSERT_TRUE(waitUntil([&] { return tools->waiting() == 1; }, std::chrono::seconds(10)));
    kill();
    tools->holdAnswers(false);
    ASSERT_TRUE(waitUntil([&] { return tools->waiting() == 0; }));

    relaunch();
    EXPECT_EQ(tools->calls().size(), 1u);
    EXPECT_EQ(cloudNotes.notes().size(), 1u);
    // The bare suffix matches closes by session and by operation alike, so this is one close in
    // total.
    EXPECT_EQ(closeBodies("/close").size(), 1u);
}

TEST_F(TalkRelayCrash, AContinuationOpeningLeftByTheKillIsClosedByItsOperation) {
    startChild(u"continuation"_s);
    waitForReady();
    kill();
    relaunch();
    // The child recorded an opening with this operation id and no session id, so the close goes by
    // the operation.
    const auto closes = closeBodies("operation/22222222-bbbb-4bbb-8bbb-000000000009/close");
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].value(u"reason"_s).toString(), u"open_lost"_s);
    EXPECT_TRUE(model->openCloudVoice().openings().empty());
}

} // namespace
} // namespace vellora::test
