// The workspace Talk button and side panel by real clicks, the engine on the
// scripted peer against the fake service.
#include "TalkViewTestSupport.h"

#include "VelloraProduct/Presenters/TalkViews/CloudTalkWorkspaceView.h"

#include <QColor>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>

namespace vellora::test {
namespace {

using Phase = CloudTalkModel::Phase;

// Fragments for looking up recorded requests. Answers are registered under the full path, with
// /api/v1/ in front.
const std::string livePath = "voice/live-session";
const std::string notesPath = "notes/";

// A test here usually loads the window with loadWithNote(), clicks the start button and then calls
// becomeLive(). The click alone only begins the opening: the phase turns live when the test
// delivers the service's first event. Answers that must apply from the beginning are set before
// the load.
class WorkspaceTalkView : public TalkWindowFixture {
protected:
    // A confirmed Pro account with one note open in the editor, the engine
    // configured, the window loaded.
    CloudTalkModel& loadWithNote() {
        // Stored before the model is loaded, so there is a note to list and select below.
        cloudNotes.addNote(QStringLiteral("Groceries"), QStringLiteral("Milk"));
        CloudTalkModel& engine = talk();
        EXPECT_NE(load(*model), nullptr);
        // The expectation above does not stop the function, and a fatal assertion cannot be used
        // in one that returns a value. Without this check, front() would run on an empty list.
        if (!window || model->notes().empty()) return engine;
        model->navigation().setSection(QStringLiteral("notes"));
        model->select(model->notes().front());
        settleLayout(window);
        return engine;
    }

    // The engine answered the opening: the service's first event makes it live.
    void becomeLive(CloudTalkModel& engine) {
        // The peer pointer is empty until a connection has been made, so it is tested before its
        // answers. An event delivered earlier would have no answered connection to arrive on. A
        // failed assertion leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(waitUntil([&] { return *peer && !(*peer)->answers().empty(); }));
        deliver(R"({"type":"session.started","session":{"id":"provider-1"}})");
        ASSERT_TRUE(waitUntil([&] { return engine.phase() == Phase::live; }));
    }
};

TEST_F(WorkspaceTalkView, TheOpenNoteIsSavedBeforeTheConversationOpens) {
    CloudTalkModel& engine = loadWithNote();
    openWithUnsavedEdits(*model, QStringLiteral("Milk and eggs"));
    EXPECT_EQ(textOf(QStringLiteral("talkButtonLabel")), QStringLiteral("Start Talk"));
    EXPECT_EQ(textOf(QStringLiteral("talkButtonShortcut")), QStringLiteral("Ctrl+Shift+T"));
    waitAndClick(QStringLiteral("workspace-start-talk"));
    becomeLive(engine);

    // The index is the request's place in the record, or -1 when there is none. Both are checked
    // against 0 before they are compared, because a missing save at -1 would otherwise count as
    // earlier than the opening.
    const int save = requestIndex("PATCH", notesPath);
    const int opening = requestIndex("POST", livePath);
    ASSERT_GE(save, 0);
    ASSERT_GE(opening, 0);
    EXPECT_LT(save, opening) << "the save is recorded before the realtime opening";
    EXPECT_FALSE(model->drafts().begin()->second.dirty());
    EXPECT_TRUE(model->talkWorkspaceVisible());
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("workspace-talk-panel")); }));
    // A second presenter on the same window, used to read the label without going through the
    // drawn panel.
    CloudTalkWorkspaceView state;
    state.setWindow(view.get());
    EXPECT_EQ(state.context(), QStringLiteral("Talk about Groceries"));
}

TEST_F(WorkspaceTalkView, ARevisionConflictKeepsTheDraftAndOpensNothing) {
    loadWithNote();
    openWithUnsavedEdits(*model, QStringLiteral("Milk and eggs"));
    const QString id = model->notes().front().id;
    // Changes the note at the service after the model has loaded it. The save that the start makes
    // first is then based on an outdated revision and is rejected.
    ASSERT_TRUE(cloudNotes.changeStored(id, QStringLiteral("updated"), [](QJsonObject& note) {
        note.insert(QStringLiteral("title"), QStringLiteral("Elsewhere"));
    }));
    waitAndClick(QStringLiteral("workspace-start-talk"));
    // The message marks the end of the failed start. Only after it do the checks for a missing
    // request and an idle phase mean anything.
    ASSERT_TRUE(waitUntil([&] { return !model->message().isEmpty(); }));
    EXPECT_EQ(model->message(), QStringLiteral("Save this note before starting Talk. Your draft is kept."));
    EXPECT_TRUE(model->drafts().at(id).dirty());
    EXPECT_EQ(requestIndex("POST", livePath), -1);
    EXPECT_EQ(model->cloudTalk().phase(), Phase::idle);
    EXPECT_TRUE(shown(QStringLiteral("workspace-talk-panel"))) << "the panel stays open and idle";
}

// The service takes the open note as the conversation's context, but this
// note's identifier is not one it accepts: the start is refused before
// anything is sent, so nothing is kept for the next start or launch to close.
TEST_F(WorkspaceTalkView, AStartRefusedBeforeAnythingWasSentLeavesNothingOpen) {
    // Set before the load, so that the availability the engine works from has noteContext 1 and
    // the open note is taken into the start. The balance of 40 matters further down, where the
    // panel must not ask for credits.
    service.on("GET", "/api/v1/voice/availability", [](const FakeService::Request&) {
        return FakeService::Response::json(
            200, R"({"transcription":true,"live":true,"balance":40,"talkPolicy":{"version":1,"enabled":true,"noteContext":1,)"
                 R"("defaultAutoStopSeconds":1800,"autoStopChoices":[0,1800,3600,7200],"renewalWindowSeconds":300,)"
                 R"("transportSafetySeconds":600,"dailyLimitApplies":false}})");
    });
    CloudTalkModel& engine = loadWithNote();
    // With no note selected there would be no context to refuse, and the start would go through.
    ASSERT_FALSE(model->selectionText().isEmpty());
    waitAndClick(QStringLiteral("workspace-start-talk"));
    ASSERT_TRUE(waitUntil([&] { return engine.phase() == Phase::failed; }, std::chrono::seconds(10)))
        << engine.status().toStdString();
    EXPECT_TRUE(model->openCloudVoice().openings().empty()) << "an opening that sent nothing is not kept";
    EXPECT_EQ(requestIndex("POST", livePath), -1) << "nothing was sent";

    // The panel says the start failed, in words a person can act on, and
    // offers it again; no conversation ended, and no credits are wanted.
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("sideStatusLine")); }));
    settleLayout(window);
    EXPECT_EQ(textOf(QStringLiteral("sideStatusLine")), QStringLiteral("Not started"));
    // Trying again fails the same way: the sentence says what does not.
    EXPECT_EQ(textOf(QStringLiteral("sideStatus")),
              QStringLiteral("Talk could not start with this note, so nothing was sent or billed. Go back to the list to "
                             "start Talk without it."));
    EXPECT_EQ(textOf(QStringLiteral("sideStart")), QStringLiteral("Try Again"));
    EXPECT_FALSE(shown(QStringLiteral("sideAddCredits"))) << "the balance of 40 is not why";
    EXPECT_FALSE(shown(QStringLiteral("sideKept"))) << "there is no conversation to keep";
    saveAppearances(QStringLiteral("workspace-talk-start-failed"));
    // The phase is already failed, so waiting for failed alone would succeed at once. A new run
    // identifier together with the failed phase shows that a second start took place and ended.
    const QUuid before = currentRun(engine);
    waitAndClick(QStringLiteral("sideStart"));
    ASSERT_TRUE(
        waitUntil([&] { return currentRun(engine) != before && engine.phase() == Phase::failed; }, std::chrono::seconds(10)))
        << "Try Again starts again";

    // As the sentence says: back on the list, the same start reaches the service.
    waitAndClick(QStringLiteral("backButton"));
    // The selection has to be gone before the next click, or the start would take the note along
    // again and fail as before.
    ASSERT_TRUE(waitUntil([&] { return model->selectionText().isEmpty(); }));
    waitAndClick(QStringLiteral("sideStart"));
    ASSERT_TRUE(waitUntil([&] { return requestIndex("POST", livePath) >= 0; }, std::chrono::seconds(10)))
        << engine.status().toStdString();
}

// A start the service refuses (no credits) or cannot take (503): the side
// panel tells it as a warning and an alert, as New Session does, never as
// plain grey text.
class WorkspaceTalkRefusal : public WorkspaceTalkView, public testing::WithParamInterface<int> {};

TEST_P(WorkspaceTalkRefusal, IsToldAsAWarningAndAnAlert) {
    CloudTalkModel& engine = loadWithNote();
    // The 402 refusal carries an error code that names the cause; the 503 has only its status.
    if (GetParam() == 402)
        realtime.refuseNext("voice/live-session", 402, "insufficient_credits");
    else
        realtime.refuseNext("voice/live-session", GetParam());
    waitAndClick(QStringLiteral("workspace-start-talk"));
    ASSERT_TRUE(waitUntil([&] { return engine.phase() == Phase::failed; }, std::chrono::seconds(10)))
        << engine.status().toStdString();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("sideStatus")); }));
    settleLayout(window);
    QQuickItem* status = item(QStringLiteral("sideStatus"));
    // Compared with the engine's own status, so one check serves both refusals although their
    // sentences may differ.
    EXPECT_EQ(textOf(QStringLiteral("sideStatus")), engine.status());
    EXPECT_TRUE(status->property("alert").toBool()) << "a screen reader is not told";
    // Reads the design colour through a tiny component created in the status item's own QML
    // engine, so both colours come from the same theme state and no colour value is repeated here.
    // The created object belongs to the caller, hence the unique_ptr; a failed creation gives null
    // and the component's error text.
    QQmlComponent tokens(qmlEngine(status));
    tokens.setData("import QtQuick\nimport Vellora.Design\nQtObject { property color warning: VLColor.warning }", QUrl());
    std::unique_ptr<QObject> read(tokens.create());
    ASSERT_NE(read, nullptr) << tokens.errorString().toStdString();
    EXPECT_EQ(status->property("color").value<QColor>(), read->property("warning").value<QColor>()) << "plain grey text";
    saveAppearances(QStringLiteral("workspace-talk-refused-") + QString::number(GetParam()));
}

// The status becomes part of the test name, as in status402. Test names must be unique within the
// suite and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Refusals, WorkspaceTalkRefusal, testing::Values(402, 503),
                         [](const testing::TestParamInfo<int>& info) { return "status" + std::to_string(info.param); });

TEST_F(WorkspaceTalkView, TheFreePlanOpensThePlansSheet) {
    // The service's account is set to free before the load, and the model's billing status
    // afterwards, so both agree when the button is clicked.
    account.setPlan("free");
    CloudTalkModel& engine = loadWithNote();
    BillingStatus billing;
    billing.plan = QStringLiteral("free");
    model->setBilling(billing);
    PostedCommands posted;
    waitAndClick(QStringLiteral("workspace-start-talk"));
    EXPECT_EQ(posted.names(), QStringList{NotesWindowCommand::showPlans});
    // The command is not only posted: the window has acted on it and shows the sheet.
    EXPECT_TRUE(view->showingPlans());
    EXPECT_FALSE(model->talkWorkspaceVisible());
    EXPECT_EQ(engine.phase(), Phase::idle);
}

TEST_F(WorkspaceTalkView, AnAccountSwitchDuringTheSaveStartsNothing) {
    loadWithNote();
    openWithUnsavedEdits(*model, QStringLiteral("Milk and eggs"));
    const QString id = model->notes().front().id;
    // The save's answer takes a while; the account changes meanwhile.
    QJsonObject saved = *cloudNotes.note(id);
    // Builds the answer of a successful save by hand: the stored note with the edited text and a
    // revision one higher than before.
    saved.insert(QStringLiteral("bodyMarkdown"), QStringLiteral("Milk and eggs"));
    saved.insert(QStringLiteral("revision"), saved.value(QStringLiteral("revision")).toInteger() + 1);
    FakeService::Response answer =
        FakeService::Response::json(200, QJsonDocument(saved).toJson(QJsonDocument::Compact).toStdString());
    // Leaves 1.5 seconds between the recorded request and its answer, in which the account can
    // change.
    answer.delay = std::chrono::milliseconds(1500);
    service.respondOnce("PATCH", "/api/v1/notes/" + id.toStdString(), answer);
    waitAndClick(QStringLiteral("workspace-start-talk"));
    // The switch must come after the save has left; if it came earlier, the start could stop for
    // another reason and the wait for the answer would go untested.
    ASSERT_TRUE(waitUntil([&] { return requestIndex("PATCH", notesPath) >= 0; }));
    AccountSession other = voiceAccount();
    // The different user id is what makes this another account; the rest of the session is the
    // same.
    other.user.id = QStringLiteral("0b1c2d3e-4f5a-4b6c-8d7e-9f0a1b2c3d4e");
    model->setSession(other);
    // The draft turns clean when the delayed answer arrives, which is the moment a start would go
    // on to open the conversation.
    ASSERT_TRUE(waitUntil([&] { return !model->drafts().at(id).dirty(); }, std::chrono::seconds(10)));
    // Something that must not happen cannot be waited for, so the event loop runs a little longer
    // to give a late opening its chance.
    runEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(requestIndex("POST", livePath), -1);
    EXPECT_EQ(model->cloudTalk().phase(), Phase::idle);
    EXPECT_TRUE(model->message().isEmpty());
}

TEST_F(WorkspaceTalkView, TheShortcutWhileLiveShowsThePanelAndHideKeepsItRunning) {
    CloudTalkModel& engine = loadWithNote();
    waitAndClick(QStringLiteral("workspace-start-talk"));
    becomeLive(engine);
    deliver(R"({"type":"session.input_transcript.delta","delta":"What did I buy?"})");
    deliver(R"({"type":"session.output_transcript.delta","delta":"Milk."})");
    // One input delta and one output delta come from different speakers, so they make two lines
    // instead of joining into one.
    ASSERT_TRUE(waitUntil([&] { return engine.lines().size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("sideStop")) && shown(QStringLiteral("sideMute")); }));
    EXPECT_EQ(textOf(QStringLiteral("sideStop")), QStringLiteral("End"));
    EXPECT_TRUE(textOf(QStringLiteral("talkButtonLabel")).startsWith(QStringLiteral("Talk \u00b7 ")));
    saveAppearances(QStringLiteral("side-panel-live"));

    // Hide Talk: the panel goes, the conversation keeps running.
    waitAndClick(QStringLiteral("hideTalk"));
    ASSERT_TRUE(waitUntil([&] { return !view->talkPanelShown(); }));
    EXPECT_EQ(engine.phase(), Phase::live);
    // The toolbar button brings it back without starting anything.
    waitAndClick(QStringLiteral("workspace-start-talk"));
    ASSERT_TRUE(waitUntil([&] { return view->talkPanelShown(); }));
    waitAndClick(QStringLiteral("hideTalk"));
    ASSERT_TRUE(waitUntil([&] { return !view->talkPanelShown(); }));

    // What the main menu's Ctrl+Shift+T posts: the panel shows, no second session opens.
    NotificationCenter::defaultCenter().post(NotesWindowCommand::startTalk);
    ASSERT_TRUE(waitUntil([&] { return view->talkPanelShown(); }));
    // Gives a wrongly started second session time to appear before the count is read. The one
    // operation counted is the opening from the first click.
    runEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(realtime.openedOperationCount(), 1);
    EXPECT_EQ(engine.phase(), Phase::live);

    // End, then the settled receipt and the start button for a new conversation.
    // The account's balance after the bill is the one the close reported.
    service.on("GET", "/api/v1/billing/status", [](const FakeService::Request&) {
        return FakeService::Response::json(200, R"({"plan":"pro","credits":{"balance":38,"monthlyGrant":100}})");
    });
    waitAndClick(QStringLiteral("sideStop"));
    ASSERT_TRUE(waitUntil([&] { return engine.phase() == Phase::ended; }, std::chrono::seconds(20)));
    // The conversation has lines, so the button offers a new Talk instead of the plain start.
    ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("sideStart")) == QStringLiteral("Start a new Talk"); }));
    EXPECT_EQ(textOf(QStringLiteral("sideStatusLine")), QStringLiteral("Conversation ended"));
    EXPECT_TRUE(shown(QStringLiteral("sideKept")));
    // The line first says the bill is settling, then what it came to; the
    // picture is of the final bill.
    const QString settled = QStringLiteral("00:00 billed \u00b7 0 credits \u00b7 38 left");
    // The 38 comes from the billing answer registered above, so this text also shows that the
    // balance was read again after the close.
    ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("sideSettlement")) == settled; }, std::chrono::seconds(20)))
        << textOf(QStringLiteral("sideSettlement")).toStdString();
    saveAppearances(QStringLiteral("side-panel-ended"));
    EXPECT_EQ(textOf(QStringLiteral("sideSettlement")), settled) << "the picture shows another bill";
}

TEST_F(WorkspaceTalkView, MuteAndUnmuteFromThePanel) {
    CloudTalkModel& engine = loadWithNote();
    waitAndClick(QStringLiteral("workspace-start-talk"));
    becomeLive(engine);
    waitAndClick(QStringLiteral("sideMute"));
    // The click only sends the request. The button's title changes after the service's event, so
    // the test waits for the sent message, delivers the answer and then waits for the title, once
    // in each direction.
    ASSERT_TRUE(waitUntil([&] { return sentTypes().contains(QStringLiteral("session.input_audio.mute")); }));
    deliver(R"({"type":"session.input_audio.muted"})");
    ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("sideMute")) == QStringLiteral("Unmute"); }));
    waitAndClick(QStringLiteral("sideMute"));
    ASSERT_TRUE(waitUntil([&] { return sentTypes().contains(QStringLiteral("session.input_audio.unmute")); }));
    deliver(R"({"type":"session.input_audio.unmuted"})");
    ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("sideMute")) == QStringLiteral("Mute"); }));
}

TEST_F(WorkspaceTalkView, AConversationWhoseNextConnectionFailedIsResumedNotRestarted) {
    realtime.continueSessions(true);
    realtime.hangUpAs("acknowledged");
    CloudTalkModel& engine = loadWithNote();
    waitAndClick(QStringLiteral("workspace-start-talk"));
    becomeLive(engine);
    deliver(R"({"type":"session.input_transcript.delta","delta":"Keep going"})");
    // The line gives the later resume something to keep; it is counted again at the end.
    ASSERT_TRUE(waitUntil([&] { return engine.lines().size() == 1; }));
    // The time runs out and the next connection is refused.
    service.respondOnce("POST", "/api/v1/voice/live-session",
                        FakeService::Response::json(413, R"({"error":{"code":"request_too_large","message":"No."}})"));
    // An expired session makes the engine open the next connection by itself, and that request
    // meets the 413 registered just above. That answer is used once, so the later click on Resume
    // is not refused by it.
    deliver(R"({"type":"session.closed","reason":"expired","usage":{"seconds":20}})");
    ASSERT_TRUE(waitUntil([&] { return engine.canResumeConversation(); }, std::chrono::seconds(20)));
    // The engine publishes nothing when its continuation task winds down;
    // the next change of the model redraws the panel.
    model->navigation().setSearch(QStringLiteral("redraw"));
    ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("sideStart")) == QStringLiteral("Resume Talk"); }));
    // Counted before the click, because the first opening and the refused continuation are already
    // recorded. The resume must add exactly one.
    const std::size_t openings = requestsTo("POST", "voice/live-session").size();

    waitAndClick(QStringLiteral("sideStart"));
    ASSERT_TRUE(waitUntil([&] { return requestsTo("POST", "voice/live-session").size() == openings + 1; }));
    // The newest request is the resume. Its continuationOf field ties it to the earlier
    // conversation.
    const std::string body = requestsTo("POST", "voice/live-session").back().body;
    EXPECT_NE(body.find("continuationOf"), std::string::npos) << "the conversation is carried on, not started anew";
    EXPECT_EQ(engine.lines().size(), 1u) << "no reset of the shown conversation";
}

TEST_F(WorkspaceTalkView, TheTimelineOpensANoteInItsSection) {
    loadWithNote();
    notes::Note listed = model->notes().front().toNote();
    notes::Note trashed = listed;
    // A copy of the listed note that differs in its id and deletion time, so the deletion time is
    // what sends it to the trash section.
    trashed.id = QStringLiteral("trashed-note");
    trashed.deletedAt = QStringLiteral("2026-01-01T00:00:00.000Z");
    model->setNotes({listed, trashed});
    CloudTalkWorkspaceView state;
    state.setWindow(view.get());
    for (const notes::Note& note : {listed, trashed}) {
        // Set again in each round, since opening the note before has cleared it and an empty
        // search would prove nothing.
        model->navigation().setSearch(QStringLiteral("milk"));
        state.openNote(note.id);
        EXPECT_EQ(model->section(), note.deletedAt ? QStringLiteral("trash") : QStringLiteral("notes"));
        EXPECT_TRUE(model->search().isEmpty());
        EXPECT_EQ(model->selection(), note.id);
    }
    // The search text must survive, which shows that a missing note leaves the navigation
    // untouched instead of clearing it first.
    model->navigation().setSearch(QStringLiteral("milk"));
    state.openNote(QStringLiteral("missing"));
    EXPECT_EQ(model->search(), QStringLiteral("milk")) << "a note no longer listed opens nothing";
}

} // namespace
} // namespace vellora::test
