// The engine and its default relay together against the stateful tool
// calls of the fake service: the assistant's call becomes a change in the
// conversation and in the library, and the user's Undo takes it back.
#include "CloudTalkTestSupport.h"

#include "VelloraProduct/Models/Talk/TalkSessionHold.h"

#include "FakeTalkToolRoutes.h"

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;
using State = TalkChange::State;

class EngineRelay : public CloudTalkFixture {
protected:
    void SetUp() override {
        CloudTalkFixture::SetUp();
        if (IsSkipped()) return;
        tools.emplace(service, cloudNotes, sessionToken);
        // The engine's own relay, not the tests' stand-in.
        relay.reset();
    }

    static std::string call(const std::string& id, const std::string& name, const std::string& arguments) {
        return R"({"type":"response.event","event":{"type":"response.output_item.done","item":{"type":"function_call","call_id":")"
               + id + R"(","name":")" + name + R"(","arguments":")" + arguments + R"("}}})";
    }
    bool libraryHas(const QString& title) const {
        const auto notes = model->visibleNotes();
        return std::any_of(notes.begin(), notes.end(), [&](const auto& note) { return note.title == title; });
    }

    std::optional<FakeTalkToolRoutes> tools;
};

TEST_F(EngineRelay, TheAssistantsChangeShowsInTheConversationAndTheUserUndoesIt) {
    CloudTalkModel& engine = talk();
    goLive(engine);
    deliver(call("call_1", "create_note", R"({\"title\":\"Groceries\"})"));
    ASSERT_TRUE(waitUntil([&] { return engine.changes().size() == 1 && engine.changes()[0].state == State::applied; },
                          std::chrono::seconds(10)));
    ASSERT_TRUE(waitUntil([&] { return sentTypes().contains(u"response.create"_s); }));
    EXPECT_EQ(sentTypes(), (QStringList{u"response.item.create"_s, u"response.create"_s}));
    EXPECT_TRUE(libraryHas(u"Groceries"_s));
    const TalkChange made = engine.changes()[0];
    EXPECT_EQ(made.id, CloudTalkModel::qualifiedCallID(engine.session()->id, u"call_1"_s));
    const auto timeline = engine.timeline();
    ASSERT_EQ(timeline.size(), 1u);

    runTask(engine.undo(made));
    EXPECT_EQ(engine.changes()[0].state, State::undone);
    EXPECT_FALSE(engine.changes()[0].undoing);
    EXPECT_FALSE(libraryHas(u"Groceries"_s));
    EXPECT_EQ(engine.status(), u"Change undone \u00b7 Listening"_s);
    const auto calls = tools->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].name, "undo_change");
    EXPECT_EQ(calls[1].arguments, R"({"callId":")" + made.id.toStdString() + "\"}");
    // The service's listing no longer offers it.
    EXPECT_TRUE(calls[0].undoneBy);

    // The value shown before the Undo is no longer eligible: nothing is sent.
    runTask(engine.undo(made));
    EXPECT_EQ(tools->calls().size(), 2u);
    EXPECT_EQ(tools->requests(), 2);
}

TEST_F(EngineRelay, AfterTheConversationAChangeIsUndoneOnlyFromTheNote) {
    CloudTalkModel& engine = talk();
    goLive(engine);
    deliver(call("call_1", "create_note", R"({\"title\":\"Groceries\"})"));
    ASSERT_TRUE(waitUntil([&] { return !engine.changes().empty() && engine.changes()[0].state == State::applied; },
                          std::chrono::seconds(10)));
    ASSERT_TRUE(waitUntil([&] { return sentTypes().contains(u"response.create"_s); }));
    runTask(engine.stop(), std::chrono::seconds(20));
    runTask(engine.undo(engine.changes()[0]));
    EXPECT_EQ(engine.changes()[0].state, State::undoUnavailable);
    EXPECT_EQ(engine.changes()[0].detail, TalkUndo::ended);
    EXPECT_EQ(tools->requests(), 1);
    EXPECT_TRUE(libraryHas(u"Groceries"_s));
}

TEST_F(EngineRelay, AHoldRefreshThatOutlivesItsEngineTouchesNothing) {
    NotesModel& notes = voiceModel();
    auto engine = std::make_unique<CloudTalkModel>(notes.voiceContext(), options());
    // An open session, so that the answer would be handed to the engine.
    FakeService::Response late = FakeService::Response::json(
        200, R"({"session":)"
                 + FakeRealtimeRoutes::sessionJson(FakeRealtimeRoutes::sessionID, "live", "open", R"(,"holdVersion":3)") + "}");
    late.delay = std::chrono::milliseconds(800);
    const std::string path = std::string("voice/session/") + FakeRealtimeRoutes::sessionID;
    service.respondOnce("GET", "/api/v1/" + path, late);
    const QUuid run = currentRun(*engine);
    TalkRelayHost& host = *engine;
    TalkSessionHold::refresh(host, QString::fromLatin1(FakeRealtimeRoutes::sessionID), run);
    ASSERT_TRUE(waitUntil([&] { return !requestsTo("GET", path).empty(); }));
    engine.reset();
    // Long enough for the delayed answer to arrive and be dropped.
    runEventsFor(std::chrono::milliseconds(1500));
    EXPECT_EQ(requestsTo("GET", path).size(), 1u);
}

} // namespace
} // namespace vellora::test
