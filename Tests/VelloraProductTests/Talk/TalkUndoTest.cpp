/*
 * Drives TalkUndo against fake tool routes and checks the change's state and detail, the
 * conversation's status and the number of requests sent. Tests begin with afterCreating(), which
 * lets the relay make one note and so leaves one applied change in the stub's list. That creation
 * is the first request on the routes, so the counts below include it or subtract it. Where a test
 * must act while an undo is in flight, it holds the answers, waits until one request is waiting,
 * and then releases them.
 */
#include "TalkRelayTestSupport.h"
#include "TestCases.h"

#include "VelloraProduct/Models/Talk/CloudTalkToolRelay.h"
#include "VelloraProduct/Models/Talk/TalkActivityCopy.h"
#include "VelloraProduct/Models/Talk/TalkUndo.h"

#include "VelloraProductTests/CloudVoice/CloudVoiceTestSupport.h"

#include <gtest/gtest.h>

namespace vellora::test {
namespace {

using Failure = FakeTalkToolRoutes::Failure;
using State = TalkChange::State;

class Undo : public TalkFixture {
protected:
    // A live conversation whose assistant made one note.
    ConversationStub& afterCreating() {
        ConversationStub& talk = conversation();
        auto done = std::make_shared<bool>(false);
        // The lambda captures nothing and takes all it needs as parameters, because a coroutine
        // frame copies its parameters but not the captures of a closure that is gone after this
        // statement. The shared flag stays valid even if the wait below gives up first.
        [](CloudTalkToolRelay* relay, TalkToolCall call, ConversationStub* talk, std::shared_ptr<bool> done) -> QCoro::Task<> {
            co_await relay->perform(call, *talk);
            *done = true;
        }(&relay, talk.intake(QStringLiteral("call_1"), QStringLiteral("create_note"), QStringLiteral(R"({"title":"Draft"})")),
                                                                                                             &talk, done);
        EXPECT_TRUE(waitUntil([&] { return *done; }, std::chrono::seconds(10)));
        EXPECT_EQ(talk.changeList.front().state, State::applied);
        return talk;
    }
    // A reference into the list, so each call shows the current state. It needs a list that is not
    // empty, and the reference ends when the list is cleared.
    const TalkChange& made() const { return stub->changeList.front(); }
    void undo() { runTask(undoer.undo(made(), *stub), std::chrono::seconds(10)); }
    bool libraryHas(const QString& title) {
        for (const auto& note : model->visibleNotes())
            if (note.title == title) return true;
        return false;
    }

    // Declared before the relay and the undoer, whose initialisers read it; members are
    // initialised in order of declaration.
    std::shared_ptr<std::vector<double>> waits = std::make_shared<std::vector<double>>();
    CloudTalkToolRelay relay{{{0.5, 1.0, 2.0}, 10, instantSleeper(waits)}};
    // Three delays allow three repeats after the first attempt, so an undo gives up after four
    // failures.
    TalkUndo undoer{{{0.5, 1.0, 2.0}, 10, instantSleeper(waits)}};
};

TEST_F(Undo, AnAppliedUndoMarksTheChangeUndoneAndReloadsTheLibrary) {
    ConversationStub& talk = afterCreating();
    talk.isMuted = true;
    // Without this check, the note's absence after the undo would prove nothing.
    ASSERT_TRUE(libraryHas(QStringLiteral("Draft")));
    undo();
    EXPECT_EQ(made().state, State::undone);
    EXPECT_FALSE(made().undoing);
    EXPECT_FALSE(made().detail);
    EXPECT_FALSE(libraryHas(QStringLiteral("Draft")));
    EXPECT_EQ(talk.status, QStringLiteral("Change undone \u00b7 Muted"));
    const auto calls = tools->calls();
    // The first call is the creation and the second the undo; the assertion also guards the index
    // below.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].name, "undo_change");
    // Names the call that made the change, while the undo itself travels under a fresh id of its
    // own.
    EXPECT_EQ(calls[1].arguments, R"({"callId":"c1-call_1"})");
    // The prefix takes 5 of these characters and leaves 36 for the part after it.
    EXPECT_EQ(calls[1].callId.size(), 41u);
    EXPECT_TRUE(calls[1].callId.starts_with("undo_"));
}

TEST_F(Undo, ASecondTapWhileTheFirstIsInFlightSendsNothing) {
    ConversationStub& talk = afterCreating();
    tools->holdAnswers(true);
    // Copied before the first undo starts, so its undoing flag is still unset when it is passed in
    // again.
    const TalkChange tapped = made();
    auto first = std::make_shared<bool>(false);
    [](const TalkUndo* u, TalkChange c, ConversationStub* t, std::shared_ptr<bool> done) -> QCoro::Task<> {
        co_await u->undo(c, *t);
        *done = true;
    }(&undoer, tapped, &talk, first);
    ASSERT_TRUE(waitUntil([&] { return tools->waiting() == 1; }));
    EXPECT_TRUE(made().undoing);
    // The view still holds the value it showed before the first tap.
    runTask(undoer.undo(tapped, talk));
    // Released only now, so the second undo had to finish while no answer could arrive.
    tools->holdAnswers(false);
    ASSERT_TRUE(waitUntil([&] { return *first; }, std::chrono::seconds(10)));
    // The creation and one undo.
    EXPECT_EQ(tools->requests(), 2);
    EXPECT_EQ(made().state, State::undone);
}

struct UndoCase {
    const char* name;
    std::function<void(FakeTalkToolRoutes&, ConversationStub&)> arrange;
    State state;
    QString detail;
    // Requests sent after the creation, including those that arrange itself sends.
    int undoRequests;
};

// The fixture already derives from testing::Test, so the parameter comes through the interface
// class; TestWithParam would bring in a second Test base.
class UndoOutcomes : public Undo, public ::testing::WithParamInterface<UndoCase> {};

TEST_P(UndoOutcomes, LeaveTheChangeAsTheTableSays) {
    const UndoCase& c = GetParam();
    ConversationStub& talk = afterCreating();
    // Runs after the note is made, so that queued failures meet the undo and not the creation.
    c.arrange(*tools, talk);
    undo();
    EXPECT_EQ(made().state, c.state);
    EXPECT_EQ(made().detail.value_or(QString()), c.detail);
    EXPECT_FALSE(made().undoing);
    EXPECT_EQ(tools->requests() - 1, c.undoRequests);
}

INSTANTIATE_TEST_SUITE_P(
    Talk, UndoOutcomes,
    ::testing::Values(UndoCase{"conversationNotLive", [](auto&, ConversationStub& t) { t.live = false; }, State::undoUnavailable,
                               TalkUndo::ended, 0},
                      UndoCase{"sessionClosedOnTheServer",
                               [](FakeTalkToolRoutes& f, auto&) {
                                   // A closed session is final: the undo is not repeated, and one
                                   // request is all that is counted.
                                   f.fail({{409, "voice_cloud_closed"}});
                               },
                               State::undoUnavailable, TalkUndo::endedOnServer, 1},
                      UndoCase{"fourTransientFailures",
                               [](FakeTalkToolRoutes& f, auto&) {
                                   // One failure for the first attempt and one for each of the
                                   // three repeats. The change stays applied, since the outcome is
                                   // unknown.
                                   f.fail(std::vector<Failure>(4, Failure{503, std::nullopt}));
                               },
                               State::applied, TalkUndo::mayNotHaveGoneThrough, 4},
                      UndoCase{"answerLostThenReplayed",
                               [](FakeTalkToolRoutes& f, auto&) {
                                   // The first attempt fails and the repeat succeeds, which makes
                                   // two requests and leaves no detail on the change.
                                   f.fail({Failure{503, std::nullopt, std::nullopt, false, true}});
                               },
                               State::undone, QString(), 2},
                      UndoCase{"undoneAlreadyOnTheServer",
                               [](FakeTalkToolRoutes&, ConversationStub& t) {
                                   // This call undoes the change behind the undoer's back and is
                                   // itself counted, so the row expects two requests although the
                                   // undoer sends only one.
                                   runTask(t.client().toolCall(talkSessionID, QStringLiteral("assistant_undo"),
                                                               QStringLiteral("undo_change"),
                                                               QStringLiteral(R"({"callId":"c1-call_1"})")));
                               },
                               State::applied,
                               QStringLiteral("Undo didn\u2019t go through. ")
                                   + TalkActivityCopy::reason(QStringLiteral("undo_unavailable"), std::nullopt,
                                                              QStringLiteral("That change can no longer be undone.")),
                               2},
                      UndoCase{
                          "interrupted", [](FakeTalkToolRoutes& f, auto&) { f.interruptNext(); }, State::applied,
                          QStringLiteral("Undo was interrupted. ")
                              + TalkActivityCopy::reason(QStringLiteral("tool_call_interrupted"), std::nullopt, std::nullopt),
                          1}),
    vellora::test::caseName);

TEST_F(Undo, IneligibleChangesSendNothing) {
    ConversationStub& talk = afterCreating();
    const auto withChange = [&](const std::function<void(TalkChange&)>& edit) {
        // Starts from the change as the previous edit left it, so edits add up from one call to
        // the next.
        TalkChange c = talk.changeList.front();
        edit(c);
        talk.changeList.front() = c;
        runTask(undoer.undo(c, talk));
    };
    withChange([](TalkChange& c) { c.state = State::failed; });
    // Sets the state back to applied, so that the tool alone rules the change out.
    withChange([](TalkChange& c) { c.state = State::applied, c.tool = VoiceCloudTool(VoiceCloudTool::Case::readNote); });
    withChange([](TalkChange& c) { c.tool = VoiceCloudTool(VoiceCloudTool::Case::undoChange); });
    // The tool is one that can be undone again; here the missing notes are what stops it.
    withChange([](TalkChange& c) { c.tool = VoiceCloudTool(VoiceCloudTool::Case::createNote), c.notes.clear(); });
    EXPECT_EQ(tools->requests(), 1);
    EXPECT_EQ(made().state, State::applied);
}

TEST_F(Undo, AChangeGoneMeanwhileIsLeftAlone) {
    ConversationStub& talk = afterCreating();
    tools->holdAnswers(true);
    auto done = std::make_shared<bool>(false);
    [](const TalkUndo* u, TalkChange c, ConversationStub* t, std::shared_ptr<bool> done) -> QCoro::Task<> {
        co_await u->undo(c, *t);
        *done = true;
    }(&undoer, made(), &talk, done);
    ASSERT_TRUE(waitUntil([&] { return tools->waiting() == 1; }));
    // The request has reached the routes but has no answer yet. The coroutine holds its own copy
    // of the change, so clearing the list does not take that away.
    talk.changeList.clear();
    talk.status = QStringLiteral("Ready");
    tools->holdAnswers(false);
    ASSERT_TRUE(waitUntil([&] { return *done; }, std::chrono::seconds(10)));
    EXPECT_TRUE(talk.changeList.empty());
    // The late answer must neither put the change back nor overwrite a status set in the meantime.
    EXPECT_EQ(talk.status, QStringLiteral("Ready"));
}

} // namespace
} // namespace vellora::test
