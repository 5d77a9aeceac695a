/*
 * Runs assistant tool calls through CloudTalkToolRelay against a stateful fake service and checks
 * the change shown to the user, the events sent to the peer and the requests the service received.
 * intake() enters a call as a running change and returns what the relay performs. relayAll() sees
 * a list of calls through to the end; tests that must interfere in mid-call start chain()
 * themselves while the service holds its answers. The stub records each sent event together with
 * the library titles at that moment, which lets the tests check the order of refresh and output.
 */
#include "TalkRelayTestSupport.h"
#include "TestCases.h"

#include "VelloraProduct/Models/Talk/CloudTalkToolRelay.h"
#include "VelloraProduct/Models/Talk/TalkActivityCopy.h"
#include "VelloraProduct/Models/Talk/TalkToolAnswers.h"

#include "VelloraProductTests/CloudVoice/CloudVoiceTestSupport.h"

#include <gtest/gtest.h>

namespace vellora::test {
namespace {

using Failure = FakeTalkToolRoutes::Failure;
using State = TalkChange::State;
using Kind = LiveClientEvent::Case;

// Fixed, so that the JSON arguments of a call can name the note that withPlan() adds.
const QString planID = QStringLiteral("0b0c0d0e-1f2a-4b3c-8d4e-5f6a7b8c9d0e");

class ToolRelay : public TalkFixture {
protected:
    // Relays the calls one after another, as the engine's chain does.
    static QCoro::Task<> chain(CloudTalkToolRelay* relay, std::vector<TalkToolCall> calls, ConversationStub* talk,
                               std::shared_ptr<bool> done) {
        // The run is compared again before each call, so calls still queued when the run is
        // renewed are skipped. The flag is set in either case, or the waiting test would time out.
        for (auto& call : calls)
            if (talk->isRunCurrent(call.run)) co_await relay->perform(call, *talk);
        *done = true;
    }
    // The coroutine is started without being awaited, and the event loop runs until it sets the
    // flag. The flag is shared, so it still exists if the wait gives up and the coroutine ends
    // later.
    void relayAll(std::vector<TalkToolCall> calls) {
        auto done = std::make_shared<bool>(false);
        chain(&relay, std::move(calls), stub.get(), done);
        ASSERT_TRUE(waitUntil([&] { return *done; }, std::chrono::seconds(10)));
    }
    // The note is in the cloud library before the account is confirmed. A note added afterwards
    // reaches the model through a refresh, which some tests below make use of.
    ConversationStub& withPlan() {
        cloudNotes.addNote(QStringLiteral("Plan"), QStringLiteral("Steps"), {}, false, planID);
        return conversation();
    }
    // Sorted, so that comparisons do not depend on the order in which the model shows its notes.
    QStringList titles() {
        QStringList out;
        for (const auto& note : model->visibleNotes()) out << note.title;
        out.sort();
        return out;
    }

    std::shared_ptr<std::vector<double>> waits = std::make_shared<std::vector<double>>();
    // Three pauses allow three retries, so a call is sent at most four times. The sleeper is built
    // from the list declared above, which therefore has to come first, and it lets the retries
    // pass without real waiting.
    CloudTalkToolRelay relay{{{0.5, 1.0, 2.0}, 10, instantSleeper(waits)}};
};

TEST_F(ToolRelay, ThreeQuickCallsRunOneAtATimeAndTheLastAsksForTheResponse) {
    ConversationStub& talk = withPlan();
    tools->holdAnswers(true);
    std::vector<TalkToolCall> calls{
        talk.intake(QStringLiteral("call_a"), QStringLiteral("create_note"), QStringLiteral(R"({"title":"Groceries"})")),
        talk.intake(QStringLiteral("call_b"), QStringLiteral("read_note"), QStringLiteral(R"({"noteId":")") + planID + u"\"}"),
        talk.intake(QStringLiteral("call_c"), QStringLiteral("rename_note"),
                    QStringLiteral(R"({"noteId":")") + planID + QStringLiteral(R"(","title":"Plan B"})"))};
    auto done = std::make_shared<bool>(false);
    chain(&relay, calls, &talk, done);

    // All three changes are shown as running while the service has seen a single request: the
    // second call is not sent before the first is answered.
    ASSERT_TRUE(waitUntil([&] { return tools->waiting() == 1; }));
    for (const auto& change : talk.changeList) EXPECT_EQ(change.state, State::running);
    EXPECT_EQ(tools->requests(), 1);
    tools->holdAnswers(false);
    ASSERT_TRUE(waitUntil([&] { return *done; }, std::chrono::seconds(10)));

    // Three outputs in the order of the calls, then one request for a response. Asking after each
    // output would make the assistant speak before it knows the remaining results.
    ASSERT_EQ(talk.sent.size(), 4u);
    const QStringList providerIDs{QStringLiteral("call_a"), QStringLiteral("call_b"), QStringLiteral("call_c")};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(talk.sent[std::size_t(i)].event.kind, Kind::functionCallOutput);
        EXPECT_EQ(talk.sent[std::size_t(i)].event.callID, providerIDs[i]);
        EXPECT_EQ(talk.sent[std::size_t(i)].peer, talk.peer);
    }
    EXPECT_EQ(talk.sent[3].event.kind, Kind::responseCreate);
    // A writing call's output leaves only after the library shows its change.
    EXPECT_TRUE(talk.sent[0].libraryTitles.contains(QStringLiteral("Groceries")));
    EXPECT_TRUE(talk.sent[2].libraryTitles.contains(QStringLiteral("Plan B")));
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Groceries"), QStringLiteral("Plan B")}));
    // The service knows each call by its change's id.
    const auto known = tools->calls();
    ASSERT_EQ(known.size(), 3u);
    // The service knows the call as c1-call_a, while the output to the peer keeps the provider's
    // own call_a.
    EXPECT_EQ(known[0].callId, "c1-call_a");
    EXPECT_EQ(known[2].callId, "c1-call_c");

    EXPECT_EQ(talk.changeList[0].state, State::applied);
    ASSERT_EQ(talk.changeList[0].notes.size(), 1u);
    EXPECT_EQ(talk.changeList[0].notes[0].title, QStringLiteral("Groceries"));
    EXPECT_EQ(talk.changeList[1].state, State::applied);
    EXPECT_EQ(talk.changeList[2].state, State::applied);
    // Intake raised this count once for each call, and each output lowered it; the response is
    // asked for when nothing more is owed.
    EXPECT_EQ(talk.owed, 0);
}

// One way for a call to fail: the answers the service is told to give, the output the assistant
// must get, the detail shown to the user and the number of requests expected. The unanswered flag
// marks a change whose outcome is unknown.
struct FailureCase {
    const char* name;
    QString tool;
    std::vector<Failure> failures;
    QString output;
    QString detail; // empty: the failure's own message
    bool unanswered;
    int requests;
};

class RelayFailures : public ToolRelay, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RelayFailures, FailTheChangeAndAnswerTheFixedOutput) {
    const FailureCase& c = GetParam();
    ConversationStub& talk = withPlan();
    tools->fail(c.failures);
    relayAll({talk.intake(QStringLiteral("call_x"), c.tool, QStringLiteral(R"({"noteId":")") + planID + u"\"}")});

    const TalkChange& change = talk.changeList.front();
    EXPECT_EQ(change.state, State::failed);
    EXPECT_EQ(change.unanswered, c.unanswered);
    if (!c.detail.isEmpty())
        EXPECT_EQ(change.detail, c.detail);
    else {
        // Without a fixed detail the failure must bring a message of its own, and not the one kept
        // for a writing call that got no answer.
        ASSERT_TRUE(change.detail);
        EXPECT_FALSE(change.detail->isEmpty());
        EXPECT_NE(*change.detail, TalkActivityCopy::noAnswer);
    }
    ASSERT_EQ(talk.sent.size(), 2u);
    EXPECT_EQ(talk.sent[0].event.output, c.output);
    // A failed call still gets an output and a request for a response, so the conversation goes
    // on.
    EXPECT_EQ(talk.sent[1].event.kind, Kind::responseCreate);
    EXPECT_EQ(tools->requests(), c.requests);
}

// One refusal for the first attempt and one for each of the three retries, so that no attempt
// succeeds.
const std::vector<Failure> fourUnavailable(4, Failure{503, std::nullopt});

// A malformed name is stopped before any request, and the 400 and 409 answers are final after one.
// A 503 is tried four times. After that a writing tool is marked unanswered, since the service may
// have made the change, while a reading tool simply fails because nothing can have changed.
INSTANTIATE_TEST_SUITE_P(Talk, RelayFailures,
                         ::testing::Values(FailureCase{"malformedNameSendsNothing",
                                                       QStringLiteral("Create-Note"),
                                                       {},
                                                       CloudTalkToolRelay::notRelayed,
                                                       TalkActivityCopy::unsupported,
                                                       false,
                                                       0},
                                           FailureCase{"invalidRequest",
                                                       QStringLiteral("create_note"),
                                                       {{400, "invalid_request"}},
                                                       CloudTalkToolRelay::notOffered,
                                                       TalkActivityCopy::unsupported,
                                                       false,
                                                       1},
                                           FailureCase{"sessionClosed",
                                                       QStringLiteral("create_note"),
                                                       {{409, "voice_cloud_closed"}},
                                                       CloudTalkToolRelay::sessionClosed,
                                                       {},
                                                       false,
                                                       1},
                                           FailureCase{"transientOnAWritingTool", QStringLiteral("create_note"), fourUnavailable,
                                                       CloudTalkToolRelay::relayFailed, TalkActivityCopy::noAnswer, true, 4},
                                           FailureCase{"transientOnAReadingTool",
                                                       QStringLiteral("read_note"),
                                                       fourUnavailable,
                                                       CloudTalkToolRelay::relayFailed,
                                                       {},
                                                       false,
                                                       4}),
                         vellora::test::caseName);

// The application does not know this tool, so it has to assume that the call may have changed
// notes. The extra note is added to the cloud after the model has loaded, so its title appears
// through the refresh that follows the call.
TEST_F(ToolRelay, AnUnknownWellFormedToolIsAskedAndRefreshesTheLibrary) {
    ConversationStub& talk = withPlan();
    cloudNotes.addNote(QStringLiteral("Made elsewhere"));
    relayAll({talk.intake(QStringLiteral("call_n"), QStringLiteral("tidy_notes"), QStringLiteral("{}"))});
    EXPECT_EQ(talk.changeList.front().state, State::applied);
    EXPECT_EQ(tools->requests(), 1);
    EXPECT_TRUE(titles().contains(QStringLiteral("Made elsewhere")));
}

// The service makes the note and then reports the call as interrupted, so a failed change does not
// mean an unchanged library. The title recorded with the first event shows that the refresh came
// before the output.
TEST_F(ToolRelay, AnInterruptedWritingCallFailsAndStillRefreshesBeforeItsOutput) {
    ConversationStub& talk = withPlan();
    tools->interruptNext();
    relayAll({talk.intake(QStringLiteral("call_i"), QStringLiteral("create_note"), QStringLiteral(R"({"title":"Half"})"))});
    const TalkChange& change = talk.changeList.front();
    EXPECT_EQ(change.state, State::failed);
    EXPECT_TRUE(change.interrupted);
    EXPECT_EQ(change.detail, TalkActivityCopy::reason(QStringLiteral("tool_call_interrupted"), {}, {}));
    ASSERT_FALSE(talk.sent.empty());
    EXPECT_TRUE(talk.sent[0].libraryTitles.contains(QStringLiteral("Half")));
}

TEST_F(ToolRelay, ARunRenewedDuringTheServiceCallLeavesTheChangeRunningAndSendsNothing) {
    ConversationStub& talk = withPlan();
    tools->holdAnswers(true);
    auto done = std::make_shared<bool>(false);
    std::vector<TalkToolCall> calls{talk.intake(QStringLiteral("call_r"), QStringLiteral("create_note"), QStringLiteral("{}"))};
    chain(&relay, calls, &talk, done);
    ASSERT_TRUE(waitUntil([&] { return tools->waiting() == 1; }));
    // The new run begins while the service still holds the answer. The late outcome belongs to the
    // old run, so the relay neither settles the change nor sends an output.
    talk.run = QUuid::createUuid();
    tools->holdAnswers(false);
    ASSERT_TRUE(waitUntil([&] { return *done; }));
    EXPECT_EQ(talk.changeList.front().state, State::running);
    EXPECT_TRUE(talk.sent.empty());
}

TEST_F(ToolRelay, AReplacedConnectionRecordsTheOutcomeButSendsNothing) {
    ConversationStub& talk = withPlan();
    tools->holdAnswers(true);
    auto done = std::make_shared<bool>(false);
    std::vector<TalkToolCall> calls{talk.intake(QStringLiteral("call_g"), QStringLiteral("create_note"), QStringLiteral("{}"))};
    chain(&relay, calls, &talk, done);
    ASSERT_TRUE(waitUntil([&] { return tools->waiting() == 1; }));
    // Here the run stays and the connection changes. The change is recorded because it belongs to
    // the conversation, but the output was meant for the old connection and is dropped, so the
    // count of owed outputs stays at 1.
    talk.generation = QUuid::createUuid();
    tools->holdAnswers(false);
    ASSERT_TRUE(waitUntil([&] { return *done; }));
    EXPECT_EQ(talk.changeList.front().state, State::applied);
    EXPECT_TRUE(talk.sent.empty());
    EXPECT_EQ(talk.owed, 1);
}

// The target is named by the service's id, c1-call_1, and not by the provider's. The undo is an
// applied change of its own, its target turns undone, and an id that matches no call makes the
// undo fail.
TEST_F(ToolRelay, TheAssistantsUndoMarksItsTargetUndone) {
    ConversationStub& talk = withPlan();
    relayAll({talk.intake(QStringLiteral("call_1"), QStringLiteral("create_note"), QStringLiteral(R"({"title":"Draft"})")),
              talk.intake(QStringLiteral("call_2"), QStringLiteral("undo_change"), QStringLiteral(R"({"callId":"c1-call_1"})")),
              talk.intake(QStringLiteral("call_3"), QStringLiteral("undo_change"), QStringLiteral(R"({"callId":"nothing"})"))});
    EXPECT_EQ(talk.changeList[0].state, State::undone);
    EXPECT_EQ(talk.changeList[1].state, State::applied);
    EXPECT_EQ(talk.changeList[2].state, State::failed);
    EXPECT_FALSE(titles().contains(QStringLiteral("Draft")));
}

TEST_F(ToolRelay, ARefusedSendSetsTheStatusOnlyWhileLive) {
    ConversationStub& talk = withPlan();
    talk.refuseSends = true;
    const QString read = QStringLiteral(R"({"noteId":")") + planID + u"\"}";
    relayAll({talk.intake(QStringLiteral("call_s"), QStringLiteral("read_note"), read)});
    // The service has already answered, so the change stays applied although the peer refused the
    // output. The output also stops being owed, or later calls would never reach the request for a
    // response.
    EXPECT_EQ(talk.status, CloudTalkToolRelay::notDelivered);
    EXPECT_EQ(talk.owed, 0);
    EXPECT_EQ(talk.changeList.front().state, State::applied);

    talk.status = QStringLiteral("Ending");
    // With the conversation no longer live, the same refusal must not overwrite the status already
    // shown.
    talk.live = false;
    relayAll({talk.intake(QStringLiteral("call_t"), QStringLiteral("read_note"), read)});
    EXPECT_EQ(talk.status, QStringLiteral("Ending"));
    EXPECT_EQ(talk.owed, 0);
}

TEST_F(ToolRelay, AReceiptsHoldIsHandedOverBeforeTheOutcome) {
    ConversationStub& talk = withPlan();
    tools->holdWith(R"({"endsAt":"2026-01-01T10:20:00Z","holdCredits":25,"billedCreditsIfClosedNow":3,"holdVersion":4})");
    relayAll(
        {talk.intake(QStringLiteral("call_h"), QStringLiteral("read_note"), QStringLiteral(R"({"noteId":")") + planID + u"\"}")});
    ASSERT_EQ(talk.holds.size(), 1u);
    // Elements 1 to 3 are the credits, the bill if closed now and the version, as given in the
    // receipt's JSON.
    EXPECT_EQ(std::get<1>(talk.holds[0]), 25);
    EXPECT_EQ(std::get<2>(talk.holds[0]), 3);
    EXPECT_EQ(std::get<3>(talk.holds[0]), 4);
}

// ---- Answers given in the application

TEST_F(ToolRelay, NavigationThatWasReplayedOpensNothing) {
    ConversationStub& talk = withPlan();
    const QString arguments = QStringLiteral(R"({"destination":"sessions"})");
    relayAll({talk.intake(QStringLiteral("call_v"), QStringLiteral("navigate_app"), arguments)});
    EXPECT_EQ(talk.changeList[0].state, State::applied);
    // The same call id again: the service answers it as a replay.
    talk.changeList.clear();
    relayAll({talk.intake(QStringLiteral("call_v"), QStringLiteral("navigate_app"), arguments)});
    // The service repeats its earlier answer, but opening the destination again could move the
    // user away from where they are now. The change therefore fails with the reason for a replay.
    EXPECT_EQ(talk.changeList[0].state, State::failed);
    EXPECT_EQ(talk.changeList[0].detail, TalkToolAnswers::replayed);
    EXPECT_EQ(talk.sent.back().event.kind, Kind::responseCreate);
    // The request for a response is the last event, so the output is the one before it.
    EXPECT_EQ(talk.sent[talk.sent.size() - 2].event.output,
              VoiceCloudNavigation::failedOutput(TalkToolAnswers::navigationFailed, TalkToolAnswers::replayed));
}

TEST_F(ToolRelay, NavigationToANoteWithoutAUuidIsNoValidDestination) {
    ConversationStub& talk = withPlan();
    relayAll({talk.intake(QStringLiteral("call_w"), QStringLiteral("navigate_app"),
                          QStringLiteral(R"({"destination":"note","noteId":"note-1"})"))});
    // The destination itself is known, but "note-1" is not a UUID and so names no note that could
    // be opened.
    EXPECT_EQ(talk.changeList[0].state, State::failed);
    EXPECT_EQ(talk.changeList[0].detail, TalkToolAnswers::noDestination);
}

TEST_F(ToolRelay, HistoryPagesTheFrozenTranscriptWithTheServicesChanges) {
    ConversationStub& talk = withPlan();
    talk.lineList = {TalkLine(1, VoiceTranscriptSpeaker::user, QStringLiteral("Make a note")),
                     TalkLine(2, VoiceTranscriptSpeaker::assistant, QStringLiteral("Done")),
                     TalkLine(3, VoiceTranscriptSpeaker::user, QStringLiteral("still talking"))};
    // The call to create the note runs first, so that the service has a change to list when the
    // history is asked for.
    relayAll({talk.intake(QStringLiteral("call_1"), QStringLiteral("create_note"), QStringLiteral(R"({"title":"Draft"})")),
              talk.intake(QStringLiteral("call_2"), QStringLiteral("inspect_talk_history"),
                          QStringLiteral(R"({"startTurn":1,"startOffset":0})"))});
    const TalkChange& change = talk.changeList[1];
    EXPECT_EQ(change.state, State::applied);
    // Event 0 is the output of create_note and event 1 that of the history. The third line is left
    // out because it is the last one and may still grow.
    const QString output = talk.sent[1].event.output;
    EXPECT_TRUE(output.contains(QStringLiteral("Make a note"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("still talking"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("c1-call_1"))) << output.toStdString();
}

TEST_F(ToolRelay, HistoryWhoseListingHasAnotherPolicyStillAnswersWithoutChanges) {
    ConversationStub& talk = withPlan();
    // The listing now carries no policy and so does not match the session's. Its changes are left
    // out, but the transcript is still answered and the call counts as applied.
    tools->listWithPolicy(std::nullopt);
    relayAll({talk.intake(QStringLiteral("call_1"), QStringLiteral("create_note"), QStringLiteral(R"({"title":"Draft"})")),
              talk.intake(QStringLiteral("call_2"), QStringLiteral("inspect_talk_history"),
                          QStringLiteral(R"({"startTurn":1,"startOffset":0})"))});
    EXPECT_EQ(talk.changeList[1].state, State::applied);
    EXPECT_FALSE(talk.sent[1].event.output.contains(QStringLiteral("c1-call_1")));
}

} // namespace
} // namespace vellora::test
