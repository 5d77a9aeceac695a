// The capture page's Talk panel loaded offscreen over the engine on the
// scripted peer against the fake service, driven by real clicks and keys;
// and its pictures in the four appearances.
#include "TalkViewTestSupport.h"

#include "VelloraProduct/Presenters/Capture/CapturePageView.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Models/Talk/CloudTalkRules.h"
#include "VelloraProduct/Presenters/Window/NotesWindowCommand.h"

#include "AccessibilityEvents.h"
#include "DrawnPixels.h"
#include "FakeTalkToolRoutes.h"

#include <QAccessible>
#include <QQuickItem>
#include <algorithm>

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;
using Phase = CloudTalkModel::Phase;
using State = TalkChange::State;
using Case = VoiceCloudTool::Case;

// Tests here follow one of two routes. Some run a conversation through the engine: they deliver
// the service's JSON messages, press the panel's buttons and wait for engine and panel to agree.
// Others give the panel a fixed source or a window fixture, so that a chosen state is drawn
// without playing the messages that lead to it. Engine and interface answer later than the call
// that prompts them, so a step waits for its condition before the next one builds on it. The
// picture tests share one made-up conversation, and the last group adds tool routes so that a
// change to a note can be applied and undone.
std::string delta(const char* type, const std::string& text) {
    return std::string(R"({"type":")") + type + R"(","delta":")" + text + R"("})";
}

class TalkPanelTest : public TalkViewHost {
protected:
    QQuickItem* transcript() const { return item(u"talkTranscript"_s); }
    bool atEnd() const { return atEndOf(u"talkTranscript"_s); }
    // Text for a failed end-of-list check. It prints originY too because a Qt Quick list may start
    // somewhere other than 0: its end is at originY + contentHeight - height, so 900 of content in
    // a view 400 high, with origin 0, ends at contentY 500.
    std::string where() const {
        QQuickItem* list = transcript();
        return "contentY=" + std::to_string(list->property("contentY").toDouble())
               + " originY=" + std::to_string(list->property("originY").toDouble()) + " contentHeight="
               + std::to_string(list->property("contentHeight").toDouble()) + " height=" + std::to_string(list->height());
    }
    TalkPanelFace panel(TalkPanelView* view) const { return view->panel(); }
};

// The stages run in order on one conversation, each starting from the state the one before left:
// connect, talk, mute, end, read the receipt, start anew. They can't be reordered or run alone.
TEST_F(TalkPanelTest, AConversationByClicksAndKeys) {
    CloudTalkModel& engine = readyEngine();
    TalkPanelView* view = loadPanel();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(shown(u"talkIntroduction"_s));
    ASSERT_TRUE(showsSoon(u"talkStart"_s));
    EXPECT_TRUE(item(u"talkStart"_s)->isEnabled());
    EXPECT_FALSE(shown(u"talkStatusRow"_s));

    // Return is the panel's default action.
    window->requestActivate();
    key(Qt::Key_Return);
    // *peer is tested first because there may be no peer yet when the wait begins. Delivering
    // session.started only after an answer is recorded lets the next line see the connecting phase
    // before the conversation goes live.
    ASSERT_TRUE(waitUntil([&] { return *peer && !(*peer)->answers().empty(); }));
    EXPECT_EQ(engine.phase(), Phase::connecting);
    deliver(R"({"type":"session.started","session":{"id":"provider-1"}})");
    ASSERT_TRUE(waitUntil([&] { return engine.phase() == Phase::live; }));
    ASSERT_TRUE(showsSoon(u"talkEnd"_s));
    EXPECT_TRUE(shown(u"talkConversation"_s));
    EXPECT_TRUE(shown(u"talkIndicatorDot"_s));
    EXPECT_EQ(text(u"talkClock"_s), u"0:00"_s);
    EXPECT_EQ(text(u"talkStatus"_s), engine.status());

    // Lines that outgrow the transcript keep its end in view.
    for (int i = 0; i < 12; ++i) {
        // Speakers alternate within each pass, so every delta starts a turn for the other side
        // instead of extending the line before it.
        deliver(delta("session.input_transcript.delta", "Tell me about the garden plan number " + std::to_string(i)));
        deliver(delta("session.output_transcript.delta", "Here is what your notes say about it, in some detail."));
    }
    // Twelve passes of two deltas make up to 24 lines. This wait and the next one make sure the
    // content is taller than the view, because a transcript that fits is at its end whatever the
    // panel does.
    ASSERT_TRUE(waitUntil([&] { return engine.lines().size() >= 20; }));
    ASSERT_TRUE(waitUntil([&] { return transcript()->property("contentHeight").toDouble() > transcript()->height(); }));
    EXPECT_TRUE(waitUntil([&] { return atEnd(); }, std::chrono::seconds(5))) << where();
    // Same speaker as the last delta, so the text joins the existing last line. This covers growth
    // without a new row, which a list that scrolls only when rows are added would miss.
    deliver(delta("session.output_transcript.delta", " And one more sentence that grows the last line."));
    EXPECT_TRUE(waitUntil([&] { return engine.lines().back().text.endsWith(u"grows the last line."_s) && atEnd(); },
                          std::chrono::seconds(5)))
        << where();

    // Mute and Unmute, each confirmed by the service.
    press(u"talkMute"_s);
    // The request must have left before the service's reply is played. The same order holds for
    // unmute below.
    ASSERT_TRUE(waitUntil([&] { return sentTypes().contains(u"session.input_audio.mute"_s); }));
    deliver(R"({"type":"session.input_audio.muted"})");
    ASSERT_TRUE(waitUntil([&] { return item(u"talkMute"_s)->property("text").toString() == u"Unmute"_s; }));
    EXPECT_EQ(panel(view).indicator, u"mutedDot"_s);
    press(u"talkMute"_s);
    ASSERT_TRUE(waitUntil([&] { return sentTypes().contains(u"session.input_audio.unmute"_s); }));
    deliver(R"({"type":"session.input_audio.unmuted"})");
    ASSERT_TRUE(waitUntil([&] { return item(u"talkMute"_s)->property("text").toString() == u"Mute"_s; }));

    // End: while the close waits for its answer the receipt is pending.
    realtime.hold("/close", true);
    *now = now->addSecs(65);
    // The close was put on hold before this press. Otherwise its answer could arrive before the
    // pending receipt is looked at, and the checks below would depend on timing.
    press(u"talkEnd"_s);
    ASSERT_TRUE(waitUntil([&] { return engine.phase() == Phase::finalizing && shown(u"talkReceipt"_s); }));
    EXPECT_TRUE(shownInside(u"talkReceipt"_s, u"receiptSettling"_s));
    // Check Again must stay away while the first answer is still on its way, and New Conversation
    // stays disabled until the close is done.
    EXPECT_FALSE(shownInside(u"talkReceipt"_s, u"receiptCheckAgain"_s));
    EXPECT_EQ(inside(u"talkReceipt"_s, u"receiptText"_s)->property("text").toString(),
              u"Billed time and credits appear here when the service answers."_s);
    EXPECT_FALSE(item(u"talkNewConversation"_s)->isEnabled());
    // Releasing the hold lets the close be answered, which is what takes the engine from
    // finalizing to ended.
    realtime.hold("/close", false);
    ASSERT_TRUE(waitUntil([&] { return engine.phase() == Phase::ended; }, std::chrono::seconds(20)));
    ASSERT_TRUE(waitUntil([&] { return item(u"talkNewConversation"_s)->isEnabled(); }));
    // The indicator stays while the final bill is awaited.
    EXPECT_EQ(shownInside(u"talkReceipt"_s, u"receiptSettling"_s), engine.awaitingFinalBill());
    // The phase can reach ended before the final bill is known, so the bill has a wait of its own.
    // Only after it is the receipt compared with the engine's settlement summary.
    ASSERT_TRUE(waitUntil([&] { return !engine.awaitingFinalBill(); }, std::chrono::seconds(20)));
    settle();
    EXPECT_EQ(inside(u"talkReceipt"_s, u"receiptText"_s)->property("text").toString(), *engine.settlementSummary());
    EXPECT_FALSE(shownInside(u"talkReceipt"_s, u"receiptSettling"_s));

    // A screen reader reads the receipt after the conversation it ends, as
    // it is drawn.
    {
        AccessibilityEvents reader;
        const std::vector<AccessibleElement> tree = accessibleTree(window);
        const auto receipt = std::find_if(tree.begin(), tree.end(), [&](const AccessibleElement& element) {
            return element.name == *engine.settlementSummary();
        });
        // Searches from the back, so that if several elements contain the words the last one read
        // is used.
        const auto lastLine = std::find_if(tree.rbegin(), tree.rend(), [](const AccessibleElement& element) {
            return element.name.contains(u"grows the last line."_s);
        });
        // Both searches must have found something before positions are compared, since the
        // distance to an end iterator would look like a real position.
        ASSERT_NE(receipt, tree.end());
        ASSERT_NE(lastLine, tree.rend());
        // The base() of a reverse iterator points one past the element found, hence the -1. With
        // the line at index 6, base() is at 7 and 7 - 1 gives 6; a receipt at index 8 then passes
        // as 6 < 8.
        EXPECT_LT(std::distance(tree.begin(), lastLine.base()) - 1, std::distance(tree.begin(), receipt))
            << "the receipt is read before the conversation it follows";
    }

    // New Conversation clears the transcript and the receipt.
    press(u"talkNewConversation"_s);
    ASSERT_TRUE(showsSoon(u"talkIntroduction"_s));
    EXPECT_TRUE(engine.lines().empty());
    // The engine's lines and the view's timeline are separate, so both are checked: rows left in
    // the timeline would still be drawn after the engine had forgotten them.
    EXPECT_EQ(view->timeline()->count(), 0);
    EXPECT_TRUE(shown(u"talkStart"_s));
}

TEST_F(TalkPanelTest, CancelWhileConnectingKeepsTheIntroduction) {
    CloudTalkModel& engine = readyEngine();
    ASSERT_NE(loadPanel(), nullptr);
    ASSERT_TRUE(showsSoon(u"talkStart"_s));
    click(u"talkStart"_s);
    // Cancel is pressed only after the peer has answered but before session.started is delivered,
    // which keeps the conversation in the connecting stage.
    ASSERT_TRUE(waitUntil([&] { return *peer && !(*peer)->answers().empty(); }));
    ASSERT_TRUE(showsSoon(u"talkCancel"_s));
    EXPECT_TRUE(shown(u"talkConnecting"_s));
    EXPECT_TRUE(shown(u"talkIntroduction"_s));
    EXPECT_FALSE(shown(u"talkStatusRow"_s));
    click(u"talkCancel"_s);
    ASSERT_TRUE(waitUntil([&] { return engine.status() == u"Conversation cancelled"_s; }, std::chrono::seconds(20)));
    ASSERT_TRUE(showsSoon(u"talkNewConversation"_s));
    // A conversation that never went live must still be closed with the service, and exactly once.
    EXPECT_EQ(realtime.acceptedCloses(), 1);
}

TEST_F(TalkPanelTest, TheGateAndItsCheckAgain) {
    // A check that fails shows the problem; Check Again asks once more.
    realtime.refuseNext("voice/availability", 503);
    CloudTalkModel& engine = talk();
    runTask(engine.refreshAvailability(true));
    // The problem is dereferenced below, so the test stops here if the refused check left none.
    ASSERT_TRUE(engine.availabilityProblem().has_value());
    ASSERT_NE(loadPanel(), nullptr);
    ASSERT_TRUE(showsSoon(u"talkGate"_s));
    // After a 503 the title still speaks of checking and the problem goes in the text below it.
    // The 404 further down gives a different title and no Check Again, because the two refusals
    // lead to different states.
    EXPECT_EQ(text(u"talkGateTitle"_s), u"Checking Talk\u2026"_s);
    EXPECT_EQ(text(u"talkGateText"_s), *engine.availabilityProblem());
    EXPECT_TRUE(shown(u"talkRecordInstead"_s));
    click(u"talkGateCheckAgain"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"talkIntroduction"_s); }, std::chrono::seconds(10)));

    // Not switched on for the account: the other face, and Record Instead
    // leaves Talk for recording on this computer. (A check that has not
    // quite finished is joined, not repeated: ask until one is sent.)
    ASSERT_TRUE(waitUntil([&] { return shown(u"talkStart"_s); }));
    realtime.refuseNext("voice/availability", 404);
    ASSERT_TRUE(waitUntil([&] {
        runTask(engine.refreshAvailability(true));
        return model->talkAvailability().state() == TalkAvailability::State::notInThisApp;
    }));
    ASSERT_TRUE(waitUntil([&] { return text(u"talkGateTitle"_s) == u"Talk is coming to this app."_s; }));
    EXPECT_FALSE(shown(u"talkGateCheckAgain"_s));
    // Mode and surface are set to Talk first, so that Record Instead has something to leave.
    // Without this the two expectations after the click might hold before it.
    model->voice().setMode(VoiceSessionMode::talk);
    model->navigation().setCaptureSurface(CaptureSurface::talk);
    click(u"talkRecordInstead"_s);
    EXPECT_EQ(model->voice().mode(), VoiceSessionMode::record);
    EXPECT_EQ(model->captureSurface(), CaptureSurface::hidden);
}

TEST_F(TalkPanelTest, ARowOpensItsNoteInTheLibraryOrTheTrash) {
    const QString kept = cloudNotes.addNote(u"Garden"_s, u"Tomatoes"_s).value(u"id").toString();
    const QString trashed = cloudNotes.addNote(u"Old list"_s, u"Eggs"_s).value(u"id").toString();
    ASSERT_TRUE(cloudNotes.trashStored(trashed, true));
    CloudTalkModel& engine = readyEngine();
    // The trashed note counts too, hence 2. Both have to be in the model before a row is clicked,
    // because opening a row depends on where its note is found.
    ASSERT_TRUE(waitUntil([&] { return model->notes().size() == 2; }));
    // Starts from the engine's own readings and replaces only lines and changes, so the other
    // values stay those of a ready engine.
    auto source = std::make_shared<FixedTalkSource>(engine.readings());
    source->r.lines = {line(1, VoiceTranscriptSpeaker::user, u"Add tomatoes"_s)};
    source->r.changes = {change(u"a"_s, Case::appendNote, State::applied, {{kept, u"Garden"_s, std::nullopt, false}}, 1),
                         change(u"b"_s, Case::restoreNote, State::applied, {{trashed, u"Old list"_s, std::nullopt, false}}, 1),
                         change(u"c"_s, Case::appendNote, State::applied, {{u"gone"_s, u"Gone"_s, std::nullopt, false}}, 1)};
    ASSERT_NE(loadPanel(), nullptr);
    // Replaces the source once the panel is loaded. From here the rows come from the three changes
    // above: a note in the library, one in the trash and one whose id matches no note.
    presenter<TalkPanelView>("view")->setSource(source);
    QSignalSpy fronts(view->commands(), &NotesWindowCommand::posted);
    ASSERT_TRUE(showsSoon(u"group.change-a"_s));

    // A search is left in place on purpose of the check after the click: opening a note has to
    // clear it, or the note could be filtered out of the list it is opened in.
    model->navigation().setSearch(u"tomato"_s);
    clickIn(u"activity.a"_s, u"activityOpen"_s);
    EXPECT_EQ(model->section(), u"notes"_s);
    EXPECT_EQ(model->search(), QString());
    EXPECT_EQ(model->selectionText(), kept);
    // This change is an applied restore, yet the row leads to the trash, because that is where the
    // note is now. The note's present place decides, not the kind of change.
    clickIn(u"activity.b"_s, u"activityOpen"_s);
    EXPECT_EQ(model->section(), u"trash"_s);
    EXPECT_EQ(model->selectionText(), trashed);
    EXPECT_EQ(fronts.count(), 2);
    // A note no longer in the library: nothing happens.
    clickIn(u"activity.c"_s, u"activityOpen"_s);
    // Selection and command count both keep their values from the row before: no third command
    // brings the window forward for a note that can't be shown.
    EXPECT_EQ(model->selectionText(), trashed);
    EXPECT_EQ(fronts.count(), 2);
}

// Credits running low: the banner's button opens Add Credits, then brings
// the main window to the front.
TEST_F(TalkPanelTest, ManageCreditsPostsAddCreditsBeforeTheMainWindow) {
    CloudTalkModel& engine = readyEngine();
    auto source = std::make_shared<FixedTalkSource>(engine.readings());
    // 30 credits at 10 a minute leave three minutes. The rule is asked directly before the panel
    // is loaded, so a missing banner further down points to the panel and not to numbers that give
    // no warning.
    source->r.balance = 30;
    source->r.creditsPerMinute = 10;
    ASSERT_TRUE(CloudTalkRules::creditsWarning(source->r).has_value());
    ASSERT_NE(loadPanel(), nullptr);
    presenter<TalkPanelView>("view")->setSource(source);
    QSignalSpy posted(view->commands(), &NotesWindowCommand::posted);
    ASSERT_TRUE(showsSoon(u"talkNotice.credits"_s));
    clickIn(u"talkNotice.credits"_s, u"manageCredits"_s);
    // The count is asserted first because at(0) and at(1) need both entries. The order matters as
    // well as the number: Add Credits, then the main window.
    ASSERT_EQ(posted.count(), 2);
    EXPECT_EQ(posted.at(0).at(0).toString(), NotesWindowCommand::showAddCredits);
    EXPECT_EQ(posted.at(1).at(0).toString(), NotesWindowCommand::showMainWindow);
}

// A conversation that is already long opens at its end.
TEST_F(TalkPanelTest, ALongConversationOpensAtItsEnd) {
    NotesWindowFixture fixture;
    fixture.talk = NotesWindowFixture::Talk{};
    fixture.talk->phase = Phase::ended;
    for (int i = 0; i < 40; ++i)
        fixture.talk->turns.push_back({i % 2 ? VoiceTranscriptSpeaker::assistant : VoiceTranscriptSpeaker::user,
                                       u"Line number %1 of a long conversation about the garden."_s.arg(i)});
    fixture.talk->receipt = u"12:00 billed \u00b7 120 credits"_s;
    voiceModel();
    ASSERT_NE(loadPanel(std::move(fixture), {560, 420}), nullptr);
    // The receipt and an overflowing transcript are both awaited before the end is checked, since
    // a view that isn't yet full would count as being at its end.
    ASSERT_TRUE(waitUntil(
        [&] { return shown(u"talkReceipt"_s) && transcript()->property("contentHeight").toDouble() > transcript()->height(); }));
    EXPECT_TRUE(waitUntil([&] { return atEnd(); })) << where();
}

// Markup from the assistant is shown as typed and loads nothing.
TEST_F(TalkPanelTest, LinesAreShownAsTyped) {
    // The image address points at the fake service, so an attempt to load it would appear among
    // the requests recorded there.
    const std::string image = "<img src=\"" + service.baseUrl().toString().toStdString() + "/pixel.png\">";
    NotesWindowFixture fixture;
    fixture.talk = NotesWindowFixture::Talk{};
    fixture.talk->phase = Phase::live;
    fixture.talk->turns = {{VoiceTranscriptSpeaker::assistant, u"<b>x</b> "_s + QString::fromStdString(image)}};
    voiceModel();
    ASSERT_NE(loadPanel(std::move(fixture)), nullptr);
    ASSERT_TRUE(showsSoon(u"bubble.line-1"_s));
    QQuickItem* bubble = item(u"bubble.line-1"_s);
    EXPECT_EQ(bubble->property("text").toString(), u"<b>x</b> "_s + QString::fromStdString(image));
    // Nothing signals that a request was not made, so the test lets events run for a while to give
    // a stray load time to arrive.
    runEventsFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(requestsTo("GET", "../pixel.png").empty());
    for (const auto& request : service.requests()) EXPECT_EQ(request.path.find("pixel"), std::string::npos);
}

// The conversation as a screen reader meets it in the window's tree: each
// line named by its speaker and words, the status, and once the service has
// ended the conversation its sentence as an alert and the receipt. A new
// line and a changed status are announced.
TEST_F(TalkPanelTest, AScreenReaderFollowsTheConversation) {
    CloudTalkModel& engine = readyEngine();
    ASSERT_NE(loadPanel(), nullptr);
    ASSERT_TRUE(showsSoon(u"talkStart"_s));
    // Walks the window's tree afresh on each call, so it sees the names of that moment. The
    // element is returned by copy because the tree is gone when the call ends, and an empty result
    // means no element has exactly this name.
    const auto element = [&](const QString& name) -> std::optional<AccessibleElement> {
        const std::vector<AccessibleElement> tree = accessibleTree(window);
        const auto found = std::find_if(tree.begin(), tree.end(), [&](const AccessibleElement& e) { return e.name == name; });
        if (found == tree.end()) return std::nullopt;
        return *found;
    };
    const auto count = [](const std::vector<QAccessible::Event>& events, QAccessible::Event type) {
        return std::count(events.begin(), events.end(), type);
    };
    // Recording starts before the first press, so that announcements made while the lines appear
    // are not missed.
    AccessibilityEvents events;
    press(u"talkStart"_s);
    ASSERT_TRUE(waitUntil([&] { return *peer && !(*peer)->answers().empty(); }));
    deliver(R"({"type":"session.started","session":{"id":"provider-1"}})");
    ASSERT_TRUE(waitUntil([&] { return engine.phase() == Phase::live; }));

    deliver(delta("session.input_transcript.delta", "What did I buy?"));
    deliver(delta("session.output_transcript.delta", "Milk."));
    ASSERT_TRUE(waitUntil([&] { return element(u"Vellora: Milk."_s).has_value(); }));
    settle();
    for (const QString& line : {u"You: What did I buy?"_s, u"Vellora: Milk."_s}) {
        const auto found = element(line);
        ASSERT_TRUE(found) << line.toStdString();
        EXPECT_EQ(found->role, QAccessible::StaticText) << line.toStdString();
        // At least one, not exactly one, because a line's name may change several times as its
        // words come in.
        EXPECT_GE(count(events.of(found->object), QAccessible::NameChanged), 1) << "announced: " << line.toStdString();
    }
    QObject* status = item(u"talkStatus"_s);
    const auto shownStatus = element(engine.status());
    ASSERT_TRUE(shownStatus) << engine.status().toStdString();
    // The element found by the status text has to be the status item itself. The event counts
    // below are taken from that object and would say nothing if another element carried the text.
    EXPECT_EQ(shownStatus->object, status);
    EXPECT_EQ(shownStatus->role, QAccessible::StaticText);

    // Muted: the new status is announced.
    events.clear();
    press(u"talkMute"_s);
    ASSERT_TRUE(waitUntil([&] { return sentTypes().contains(u"session.input_audio.mute"_s); }));
    deliver(R"({"type":"session.input_audio.muted"})");
    ASSERT_TRUE(waitUntil([&] { return item(u"talkMute"_s)->property("text").toString() == u"Unmute"_s; }));
    settle();
    // Only the start is compared, since the muted status goes on after that word. The full
    // sentence is then looked up in the tree.
    EXPECT_TRUE(engine.status().startsWith(u"Muted"_s)) << engine.status().toStdString();
    EXPECT_TRUE(element(engine.status()).has_value()) << engine.status().toStdString();
    EXPECT_GE(count(events.of(status), QAccessible::NameChanged), 1);

    // The service ends it: its sentence is an alert, then the receipt is read.
    events.clear();
    deliver(R"({"type":"session.closed","reason":"remote_hangup"})");
    // A close that comes from the service leaves the engine in failed, not in ended, though the
    // receipt is still shown and the bill still awaited.
    ASSERT_TRUE(waitUntil([&] { return engine.phase() == Phase::failed; }, std::chrono::seconds(20)));
    ASSERT_TRUE(waitUntil([&] { return shown(u"talkReceipt"_s) && !engine.awaitingFinalBill(); }, std::chrono::seconds(20)));
    settle();
    const auto ending = element(u"The voice service ended the conversation."_s);
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->role, QAccessible::AlertMessage);
    // Exactly one alert, as a second would have the same sentence spoken twice. The events were
    // cleared before the close, so earlier ones don't count.
    EXPECT_EQ(count(events.of(status), QAccessible::Alert), 1);
    const auto ended = element(u"Conversation ended"_s);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->role, QAccessible::StaticText);
    const QString bill = inside(u"talkReceipt"_s, u"receiptText"_s)->property("text").toString();
    // An empty text could match some unnamed element in the tree, so the lookup below only means
    // something once the bill has words.
    ASSERT_FALSE(bill.isEmpty());
    const auto receipt = element(bill);
    ASSERT_TRUE(receipt) << bill.toStdString();
    EXPECT_EQ(receipt->role, QAccessible::StaticText);
}

// ---- Pictures ------------------------------------------------------------------

NotesWindowFixture::Talk forcedConversation(Phase phase) {
    // Holds one row for each outcome the panel can draw here: a read, an applied change, several
    // notes at once, unchanged, undone, failed, interrupted and running. The live, muted and ended
    // pictures all start from it.
    NotesWindowFixture::Talk talk;
    talk.phase = phase;
    talk.timer = u"04:12"_s;
    talk.status = phase == Phase::live ? u"Listening"_s : u"Conversation ended"_s;
    talk.turns = {{VoiceTranscriptSpeaker::user, u"What did I plan for the garden this spring?"_s},
                  {VoiceTranscriptSpeaker::assistant,
                   u"You planned tomatoes along the fence and a herb bed by the door. I added basil to the list."_s},
                  {VoiceTranscriptSpeaker::user, u"Tidy up the other lists too."_s},
                  {VoiceTranscriptSpeaker::assistant, QString()}};
    auto read = change(u"r"_s, Case::searchNotes, State::applied, {noteRef("n1", "Garden")}, 1);
    read.subject.query = u"garden"_s;
    auto applied = change(u"w"_s, Case::appendNote, State::applied, {noteRef("n1", "Garden")}, 2);
    applied.subject.noteTitle = u"Garden"_s;
    applied.detail = u"Added one line"_s;
    auto several = change(u"s"_s, Case::addLabels, State::applied,
                          {noteRef("n2", "Groceries"), noteRef("n3", "Hardware"), noteRef("n4", "Seeds")}, 3);
    several.subject.labels = {u"errands"_s};
    // Applied but marked unchanged: the state alone doesn't separate this row from an ordinary
    // applied change.
    auto same = change(u"u"_s, Case::pinNote, State::applied, {noteRef("n2", "Groceries")}, 3);
    same.unchanged = true;
    same.subject.noteTitle = u"Groceries"_s;
    auto undone = change(u"d"_s, Case::renameNote, State::undone, {noteRef("n3", "Hardware")}, 3);
    undone.subject.noteTitle = u"Hardware"_s;
    auto failed = change(u"f"_s, Case::trashNote, State::failed, {}, 3);
    failed.subject.noteTitle = u"Seeds"_s;
    failed.detail = u"The note changed since."_s;
    // Interrupted is a flag on top of the failed state, and this row knows its note only by id,
    // with no title to show.
    auto cut = change(u"i"_s, Case::editNote, State::failed, {}, 3);
    cut.interrupted = true;
    cut.subject.noteID = u"n5"_s;
    auto running = change(u"g"_s, Case::createNote, State::running, {}, 3);
    running.subject.noteTitle = u"Weekend"_s;
    talk.changes = {read, applied, several, same, undone, failed, cut, running};
    // Working is set only for live and the receipt only for ended, but the running change is in
    // the list for both, which is why the ended picture also has a spinner to wait for.
    talk.working = phase == Phase::live;
    if (phase == Phase::ended) talk.receipt = u"04:12 billed \u00b7 42 credits \u00b7 958 left"_s;
    return talk;
}

class TalkPanelPictures : public TalkViewHost, public testing::WithParamInterface<ArtefactAppearance> {};

TEST_P(TalkPanelPictures, GateIntroductionLiveAndEnded) {
    GetParam().apply();
    realtime.refuseNext("voice/availability", 404);
    CloudTalkModel& engine = talk();
    runTask(engine.refreshAvailability(true));
    ASSERT_NE(loadPanel({}, {560, 520}), nullptr);
    ASSERT_TRUE(showsSoon(u"talkGate"_s));
    saveArtefact(window, u"talk"_s, u"panel-gate"_s, GetParam());
    expectReadableTexts(window, "panel-gate");

    // The single refusal was used up by the first check, so this one succeeds and the panel
    // already loaded moves from the gate to the introduction.
    runTask(engine.refreshAvailability(true));
    ASSERT_TRUE(showsSoon(u"talkIntroduction"_s));
    settle();
    saveArtefact(window, u"talk"_s, u"panel-introduction"_s, GetParam());
    expectReadableTexts(window, "panel-introduction");

    NotesWindowFixture live;
    live.talk = forcedConversation(Phase::live);
    live.microphone = NotesWindowFixture::Microphone::allowed;
    ASSERT_NE(loadPanel(std::move(live), {560, 900}), nullptr);
    ASSERT_TRUE(showsSoon(u"group.change-r"_s));
    ASSERT_TRUE(waitUntil([&] { return shown(u"talkIndicatorProgress"_s); }));
    settle();
    saveArtefact(window, u"talk"_s, u"panel-live"_s, GetParam());
    expectReadableTexts(window, "panel-live");

    // Muted at the panel's narrowest: the status line is whole and clear of
    // the footer.
    NotesWindowFixture muted;
    muted.talk = forcedConversation(Phase::live);
    muted.talk->muted = true;
    muted.talk->status = u"Muted \u00b7 The conversation keeps running and using credits"_s;
    muted.microphone = NotesWindowFixture::Microphone::allowed;
    ASSERT_NE(loadPanel(std::move(muted), {480, 700}), nullptr);
    ASSERT_TRUE(showsSoon(u"talkStatus"_s));
    settle();
    QQuickItem* status = item(u"talkStatus"_s);
    EXPECT_EQ(status->property("text").toString(), u"Muted \u00b7 The conversation keeps running and using credits"_s);
    EXPECT_FALSE(status->property("truncated").toBool()) << "the muted status line is cut";
    // The truncated property reports elided text; this catches text taller than its item. The 0.5
    // allows for rounding: a height of 39.6 passes for 40 of content, while 39.4 fails.
    EXPECT_GE(status->height() + 0.5, status->property("contentHeight").toReal()) << "the muted status line is cut";
    // Uses the height of the drawn text rather than the item's, and scene coordinates because
    // status and footer each have their own.
    const QRectF line = status->mapRectToScene({0, 0, status->width(), status->property("contentHeight").toReal()});
    QQuickItem* footer = item(u"talkFooter"_s);
    EXPECT_LE(line.bottom(), footer->mapToScene({0, 0}).y()) << "the status line runs under the footer";
    saveArtefact(window, u"talk"_s, u"panel-muted"_s, GetParam());
    expectReadableTexts(window, "panel-muted");

    NotesWindowFixture ended;
    ended.talk = forcedConversation(Phase::ended);
    ended.microphone = NotesWindowFixture::Microphone::allowed;
    ASSERT_NE(loadPanel(std::move(ended), {560, 900}), nullptr);
    ASSERT_TRUE(showsSoon(u"talkReceipt"_s));
    ASSERT_TRUE(waitUntil([&] { return atEndOf(u"talkTranscript"_s); }));
    // The running row's indicator has faded in.
    ASSERT_TRUE(waitUntil([&] {
        // The spinner or its content item may not exist yet, so both are checked before the
        // opacity is read. Waiting for full opacity keeps a half-faded indicator out of the
        // picture.
        QQuickItem* spinner = inside(u"activity.g"_s, u"activityWorking"_s);
        auto* content = spinner ? spinner->property("contentItem").value<QQuickItem*>() : nullptr;
        return content && content->opacity() == 1;
    }));
    settle();
    saveArtefact(window, u"talk"_s, u"panel-ended"_s, GetParam());
    expectReadableTexts(window, "panel-ended");
}

// Runs the picture test once for each appearance and names each run after it.
INSTANTIATE_TEST_SUITE_P(Appearances, TalkPanelPictures, testing::ValuesIn(artefactAppearances()), appearanceName);

} // namespace
} // namespace vellora::test

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;

// The arguments are placed as they are inside a JSON string, so the caller must pass them with
// their quotes already escaped, as in {\"title\":\"Shopping\"}.
std::string functionCall(const std::string& id, const std::string& name, const std::string& arguments) {
    return R"({"type":"response.event","event":{"type":"response.output_item.done","item":{"type":"function_call","call_id":")"
           + id + R"(","name":")" + name + R"(","arguments":")" + arguments + R"("}}})";
}

class TalkPanelRelayTest : public TalkViewHost {
protected:
    void SetUp() override {
        TalkViewHost::SetUp();
        // A skip in the base set-up only returns from that function, so it is checked again here
        // before the tool routes are built on what it prepared. The routes are optional for the
        // same reason: they can't exist before the base has run.
        if (IsSkipped()) return;
        tools.emplace(service, cloudNotes, sessionToken);
        relay = nullptr; // the engine's own relay to the tool routes
    }
    std::optional<FakeTalkToolRoutes> tools;
};

TEST_F(TalkPanelRelayTest, UndoOfAnAppliedChangeWhileLive) {
    // Receipts name notes by their UUID.
    const QString id = u"0b7c9d2e-4f1a-4c3b-8e6d-5a4b3c2d1e0f"_s;
    cloudNotes.addNote(u"Groceries"_s, u"Milk"_s, {}, false, id);
    CloudTalkModel& engine = readyEngine();
    ASSERT_TRUE(waitUntil([&] { return model->notes().size() == 1; }));
    ASSERT_NE(loadPanel(), nullptr);
    goLive(engine);
    deliver(R"({"type":"session.input_transcript.delta","delta":"Rename my groceries list"})");
    deliver(functionCall("rename-1", "rename_note", R"({\"noteId\":\")" + id.toStdString() + R"(\",\"title\":\"Shopping\"})"));
    ASSERT_TRUE(
        waitUntil([&] { return !engine.changes().empty() && engine.changes().front().state == TalkChange::State::applied; },
                  std::chrono::seconds(10)));
    // The row is named after the change's own id, which is known only once the engine has listed
    // the change.
    const QString rowName = u"activity."_s + engine.changes().front().id;
    ASSERT_TRUE(waitUntil([&] { return shownInside(rowName, u"activityUndo"_s); }));
    EXPECT_TRUE(shownInside(rowName, u"activityOpen"_s)) << "one touched note: the headline opens it";

    clickIn(rowName, u"activityUndo"_s);
    ASSERT_TRUE(waitUntil([&] { return engine.changes().front().state == TalkChange::State::undone; }, std::chrono::seconds(10)));
    ASSERT_TRUE(waitUntil([&] { return !shownInside(rowName, u"activityUndo"_s); }));
    // Asks the fake service's stored note, not the panel, so the old title must really have been
    // written back.
    EXPECT_EQ(cloudNotes.note(id)->value(u"title").toString(), u"Groceries"_s);
}

// The capture page shows the panel at its Talk stage and the Talk options
// in its options sheet.
TEST_F(TalkViewHost, TheCapturePageHostsThePanelAndTheOptions) {
    // An ended conversation of one line, held with the fake service.
    CloudTalkModel& engine = readyEngine();
    goLive(engine);
    deliver(R"({"type":"session.input_transcript.delta","delta":"Hello"})");
    ASSERT_TRUE(waitUntil([&] { return engine.lines().size() == 1; }));
    runTask(engine.stop());
    ASSERT_TRUE(waitUntil([&] { return engine.phase() == CloudTalkModel::Phase::ended; }, std::chrono::seconds(20)));
    model->voice().setMode(VoiceSessionMode::talk);
    model->navigation().setSection(u"capture"_s);
    view = std::make_unique<NotesWindowView>(*model);
    ASSERT_NE(loadMainWindow(*view, {1000, 760}), nullptr);
    ASSERT_TRUE(showsSoon(u"talkStageCard"_s));
    // New Conversation inside the card shows that the page picked up the conversation that had
    // already ended before the window was built.
    ASSERT_TRUE(waitUntil([&] { return shownInside(u"talkStageCard"_s, u"talkNewConversation"_s); }));
    EXPECT_NE(inside(u"talkStageCard"_s, u"cloud-talk"_s), nullptr);

    auto* page = item(u"capturePage"_s)->property("page").value<QObject*>();
    ASSERT_NE(page, nullptr);
    page->setProperty("optionsShown", true);
    ASSERT_TRUE(showsSoon(u"talkOptions"_s));
    // The sheet has to follow the voice mode set above, so the record options must be absent and
    // not merely joined by those for Talk.
    EXPECT_FALSE(shown(u"recordOptions"_s));
    EXPECT_EQ(text(u"optionsTitle"_s), u"Talk options"_s);
    unload();
}

} // namespace
} // namespace vellora::test
