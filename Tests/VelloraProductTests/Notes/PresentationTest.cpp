// What the model decides for the views and its callers: the quit, close and
// sign-out notices, the talk navigation's refusals, the Talk gate, the
// organization guards and the deletion of a voice session kept here.
#include "NotesTestSupport.h"
#include "StoreProbe.h"

#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraCloudIntegration/CloudVoiceError.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Models/Notes/SessionRemoval.h"
#include "VelloraSessionCore/VoiceJournalError.h"
#include "VelloraSessionCore/VoiceOrganizationError.h"
#include "VelloraCaptureIntegration/VoiceCaptureError.h"

#include <QDir>
#include <QFile>
#include <QMetaProperty>
#include <QSignalSpy>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

namespace vellora {

namespace {

using test::runTask;
using test::waitUntil;

// ---- Quit, close and sign-out ---------------------------------------------------

struct NoticeCase : test::NamedCase {
    RunningVoiceWork work;
    // In these rows the action shows up in the text alone, in lower case: "Sign out" becomes
    // "before you sign out", while title and stay label speak of the work.
    QString action;
    QString title;
    QString text;
    QString stay;
};

// Needs no model or window: the notice is built from the kind of work and the action word alone.
class Notices : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(Notices, TheRunningWorkNamesItselfAndTheAction) {
    // The result is optional, so it is asserted before it is read; a model with nothing running
    // gives no notice, as the Discard test below checks.
    const auto notice = VoiceBusyNotice::forWork(GetParam().work, GetParam().action);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->title, GetParam().title);
    EXPECT_EQ(notice->text, GetParam().text);
    EXPECT_EQ(notice->stay, GetParam().stay);
    // While work runs there is no way to go on from the notice: the stay label is the one answer
    // it offers.
    EXPECT_FALSE(notice->proceed);
}

// The sentences are written out whole, so a change of wording, or an action word left with its
// capital inside a sentence, fails the row that uses it.
INSTANTIATE_TEST_SUITE_P(
    Work, Notices,
    ::testing::Values(
        NoticeCase{"recordingQuit", RunningVoiceWork::recording, QStringLiteral("Quit"),
                   QStringLiteral("A recording is still in progress"),
                   QStringLiteral("Stop the recording and let its note finish saving before you quit. Your saved audio "
                                  "can be recovered from Sessions after an interruption."),
                   QStringLiteral("Return to recording")},
        NoticeCase{"conversationClose", RunningVoiceWork::conversation, QStringLiteral("Close"),
                   QStringLiteral("A conversation is still running"),
                   QStringLiteral("End the conversation before you close. It keeps running and using Pro credits until "
                                  "you end it; your notes are already saved."),
                   QStringLiteral("Return to conversation")},
        NoticeCase{"endingQuit", RunningVoiceWork::conversationEnding, QStringLiteral("Quit"),
                   QStringLiteral("The conversation is ending"),
                   QStringLiteral("Vellora is telling the service that the conversation ended so it stops billing. This "
                                  "takes a few seconds; quit once it has settled."),
                   QStringLiteral("OK")},
        NoticeCase{"cloudRecordingSignOut", RunningVoiceWork::cloudRecording, QStringLiteral("Sign out"),
                   QStringLiteral("A cloud recording is still running"),
                   QStringLiteral("Stop the recording and let its note save before you sign out. It uses Pro credits "
                                  "until you stop it."),
                   QStringLiteral("Return to recording")}),
    test::caseName);

struct DiscardCase : test::NamedCase {
    QString action;
    // The index of the button the scripted alert presses: 0 keeps the window open, 1 discards the
    // drafts.
    int answer;
    bool proceeds;
};

// The notes fixture is already a gtest fixture, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second testing::Test base.
class Discard : public test::NotesFixture, public ::testing::WithParamInterface<DiscardCase> {};

TEST_P(Discard, UnsavedDraftsAskWhetherToKeepTheWindowOpen) {
    NotesModel& notes = localModel();
    // With no drafts the answer is true at once. No scripted answer is set yet, so this must be
    // decided without an alert.
    EXPECT_TRUE(notes.confirmDiscard(GetParam().action));
    EXPECT_TRUE(alerts->shown.empty()) << "nothing to lose asks nothing";
    EXPECT_FALSE(notes.voiceBusyNotice(GetParam().action));

    notes::Note note;
    note.id = QStringLiteral("n1");
    NoteDraft draft(note);
    // The draft is made from its note and nothing in it is edited; the raised generation is what
    // makes it count as unsaved.
    draft.generation = 1;
    notes.setDrafts({{note.id, draft}});
    alerts->answers = {GetParam().answer};
    EXPECT_EQ(notes.confirmDiscard(GetParam().action), GetParam().proceeds);
    // Asserted before front() is read, which is undefined on an empty list. One alert in all also
    // shows that the first call added none.
    ASSERT_EQ(alerts->shown.size(), 1u);
    // The word ends both the sentence and the second button, so "Sign out" gives the button
    // "Discard drafts and sign out".
    const QString word = GetParam().action.toLower();
    EXPECT_EQ(alerts->shown.front(),
              (ModalAlert{QStringLiteral("You have unsaved changes"),
                          QStringLiteral("Drafts are held in this window. Keep it open to save or copy them before ") + word
                              + QStringLiteral("."),
                          {QStringLiteral("Keep window open"), QStringLiteral("Discard drafts and ") + word}}));
    // Holds for both answers: confirmDiscard only reports the choice, and the draft is still in
    // the model after "Discard drafts" was pressed.
    EXPECT_EQ(notes.drafts().size(), 1u) << "discarding only lets the action go on";
}

// Answer 0 must give false and answer 1 true, whichever action asks. The first button is thus the
// one that loses nothing.
INSTANTIATE_TEST_SUITE_P(Actions, Discard,
                         ::testing::Values(DiscardCase{"quitKept", QStringLiteral("Quit"), 0, false},
                                           DiscardCase{"quitDiscarded", QStringLiteral("Quit"), 1, true},
                                           DiscardCase{"closeDiscarded", QStringLiteral("Close"), 1, true},
                                           DiscardCase{"signOutKept", QStringLiteral("Sign out"), 0, false}),
                         test::caseName);

// ---- Talk navigation --------------------------------------------------------------

const QString elsewhere = QStringLiteral("This navigation belongs to a different or unavailable cloud library.");

// Runs a talk request to its end and hands back what the model answered: no value when the page
// was opened, else the sentence that explains the refusal.
class Navigation : public test::NotesFixture {
protected:
    // The defaults describe a request that is accepted: the tenant the model is signed in to, and
    // a conversation that is still the current one. A test changes just the part it is about.
    std::optional<QString> navigate(
        NotesModel& notes, VoiceCloudNavigation navigation, const QString& tenant = QStringLiteral("t1"),
        std::function<bool()> current = [] { return true; }) {
        return runTask(notes.navigateForTalk(navigation, tenant, QStringLiteral("u1"), std::move(current)));
    }

    // A page whose one note has a UUID identifier, as the service's do.
    std::string pageWith(const QString& id, bool deleted) {
        // The fake hands back the note as a JSON value, so the new id below goes into this copy
        // and from there into one response body.
        QJsonObject note = cloudNotes.addNote(QStringLiteral("Target"), QString(), {QStringLiteral("Work")}, deleted);
        note.insert(QStringLiteral("id"), id);
        return QJsonDocument(QJsonObject{{QStringLiteral("data"), QJsonArray{note}}, {QStringLiteral("hasMore"), false}})
            .toJson(QJsonDocument::Compact)
            .toStdString();
    }
};

// Trash, a typed search and an open session are set first, so each thing the request must clear or
// move starts out different from its end state.
TEST_F(Navigation, ANotesRequestMovesThePageAndShowsTheWorkspacePanel) {
    NotesModel& notes = confirmedModel();
    notes.navigation().setSection(QStringLiteral("trash"));
    notes.navigation().setSearch(QStringLiteral("typed"));
    notes.navigation().setSessionDetailID(QStringLiteral("s1"));
    QSignalSpy shown(&notes, &NotesModel::showMainWindowRequested);
    // Counted after the model has finished its own first load, so a difference at the end can only
    // come from the navigation.
    const std::size_t before = service.requestCount();
    // No value means no refusal; the sessions destination carries neither a note nor a label.
    EXPECT_FALSE(navigate(notes, {VoiceCloudNavigation::Destination::sessions, std::nullopt, std::nullopt}));
    EXPECT_EQ(notes.section(), QStringLiteral("sessions"));
    EXPECT_EQ(notes.search(), QString());
    EXPECT_FALSE(notes.sessionDetailID());
    EXPECT_TRUE(notes.talkUsesWorkspace());
    EXPECT_TRUE(notes.talkWorkspaceVisible());
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(service.requestCount(), before) << "no reload for the notes or sessions page";
}

TEST_F(Navigation, ANoteRequestReloadsAndSelectsALiveNoteOnly) {
    NotesModel& notes = confirmedModel();
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The model has not met this identifier before, so it can only be selected if the navigation
    // loads the list again and takes the note from this answer.
    service.respondOnce("GET", "/api/v1/notes", test::FakeService::Response::json(200, pageWith(id, false)));
    EXPECT_FALSE(navigate(notes, {VoiceCloudNavigation::Destination::note, id, std::nullopt}));
    EXPECT_EQ(notes.selection(), id);
    // Opening the note also gives it a draft, which is what the editor works on.
    EXPECT_TRUE(notes.drafts().count(id));

    notes.navigation().setSelection(std::nullopt); // a reload drops a selection it no longer lists: the page would change
    const QString binned = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The list does contain the identifier this time, but as a deleted note. Being found is not
    // enough: a note in the trash is refused like one that is gone.
    service.respondOnce("GET", "/api/v1/notes", test::FakeService::Response::json(200, pageWith(binned, true)));
    EXPECT_EQ(navigate(notes, {VoiceCloudNavigation::Destination::note, binned, std::nullopt}),
              QStringLiteral("That note is no longer available in this cloud library."));
}

TEST_F(Navigation, ALabelRequestMatchesTheNameWithItsCase) {
    cloudNotes.addNote(QStringLiteral("Plan"), QString(), {QStringLiteral("Work")});
    NotesModel& notes = confirmedModel();
    // Differs from the existing label only in its first letter, so a comparison that ignores case
    // would wrongly open "Work".
    EXPECT_EQ(navigate(notes, {VoiceCloudNavigation::Destination::label, std::nullopt, QStringLiteral("work")}),
              QStringLiteral("That label is no longer available in this cloud library."));
    EXPECT_FALSE(navigate(notes, {VoiceCloudNavigation::Destination::label, std::nullopt, QStringLiteral("Work")}));
    EXPECT_EQ(notes.section(), QStringLiteral("label:Work"));
}

// The smallest valid request: neither a note nor a label is named. The malformed row below spoils
// it by adding a note.
const VoiceCloudNavigation toNotes{VoiceCloudNavigation::Destination::notes, std::nullopt, std::nullopt};

struct RefusalCase : test::NamedCase {
    // Brings the confirmed model into the state that must refuse; it runs before the section is
    // noted down, so its own effects are not taken for the navigation's.
    std::function<void(NotesModel&)> arrange;
    bool malformed; // a notes request that names a note
    QString tenant;
    bool current;
    QString sentence;
};

class NavigationRefusals : public Navigation, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(NavigationRefusals, ARefusalLeavesThePageAsItWas) {
    NotesModel& notes = confirmedModel();
    GetParam().arrange(notes);
    const QString section = notes.section();
    const bool current = GetParam().current;
    VoiceCloudNavigation navigation = toNotes;
    if (GetParam().malformed) navigation.noteId = QStringLiteral("n1");
    // The last argument stands for the question whether the conversation that asked is still the
    // current one; answering false must refuse even with the right tenant.
    EXPECT_EQ(navigate(notes, navigation, GetParam().tenant, [current] { return current; }), GetParam().sentence);
    EXPECT_EQ(notes.section(), section);
    // An accepted request turns this on, so it shows that the refusal came before any part of the
    // page was touched.
    EXPECT_FALSE(notes.talkUsesWorkspace());
}

// Each row spoils one condition of a request that would otherwise be accepted. Four of them share
// one sentence; a running label change has its own, since asking again a moment later can succeed.
INSTANTIATE_TEST_SUITE_P(
    Refusals, NavigationRefusals,
    ::testing::Values(RefusalCase{"malformed", [](NotesModel&) {}, true, QStringLiteral("t1"), true, elsewhere},
                      RefusalCase{"otherTenant", [](NotesModel&) {}, false, QStringLiteral("t2"), true, elsewhere},
                      RefusalCase{"conversationOver", [](NotesModel&) {}, false, QStringLiteral("t1"), false, elsewhere},
                      RefusalCase{"needsSignIn", [](NotesModel& notes) { notes.setNeedsSignIn(true); }, false,
                                  QStringLiteral("t1"), true, elsewhere},
                      RefusalCase{"labelChangeRunning", [](NotesModel& notes) { notes.setLabelBusy(true); }, false,
                                  QStringLiteral("t1"), true,
                                  QStringLiteral("The library is busy. Try opening it again in a moment.")}),
    test::caseName);

// The window's place lives in its own part: each change is told once by the
// part the model hands out, and a repeated value not at all.
TEST_F(Navigation, EveryPageChangeIsToldOnceByTheNavigation) {
    NotesModel& notes = localModel();
    // Pairs a setter with the signal it must raise. The signal is a member pointer, so a renamed
    // or removed one fails to compile instead of giving a spy that hears nothing.
    struct Change {
        const char* name;
        void (WorkspaceNavigation::*signal)();
        std::function<void()> set;
    };
    // Each value must differ from what the navigation starts with, or the first call would count
    // as a repeat and no signal would come.
    const std::vector<Change> changes{
        {"section", &WorkspaceNavigation::sectionChanged, [&] { notes.navigation().setSection(QStringLiteral("trash")); }},
        {"search", &WorkspaceNavigation::searchChanged, [&] { notes.navigation().setSearch(QStringLiteral("plan")); }},
        {"selection", &WorkspaceNavigation::selectionChanged, [&] { notes.navigation().setSelection(QStringLiteral("n1")); }},
        {"sessionDetail", &WorkspaceNavigation::sessionDetailIDChanged,
         [&] { notes.navigation().setSessionDetailID(QStringLiteral("s1")); }},
        {"settingsPane", &WorkspaceNavigation::settingsPaneChanged,
         [&] { notes.navigation().setSettingsPane(SettingsPane::audio); }},
        {"captureSurface", &WorkspaceNavigation::captureSurfaceChanged,
         [&] { notes.navigation().setCaptureSurface(CaptureSurface::talk); }},
        {"windowLayout", &WorkspaceNavigation::windowLayoutChanged,
         [&] { notes.navigation().setWindowLayout(WindowLayout::compactFor(CaptureKind::talk)); }},
        {"talkUsesWorkspace", &WorkspaceNavigation::talkUsesWorkspaceChanged,
         [&] { notes.navigation().setTalkUsesWorkspace(true); }},
        {"talkWorkspaceVisible", &WorkspaceNavigation::talkWorkspaceVisibleChanged,
         [&] { notes.navigation().setTalkWorkspaceVisible(true); }},
    };
    for (const Change& change : changes) {
        // The spy is made just before the pair of calls, so signals of earlier entries are not
        // counted. The first call must raise one signal and the second, with the same value, none:
        // the count is 1.
        QSignalSpy spy(&notes.navigation(), change.signal);
        change.set();
        change.set();
        EXPECT_EQ(spy.count(), 1) << change.name;
    }
    // Read back only after all the setters have run, so a setter that resets another's value is
    // caught too. The list sets the section first and the search after it.
    EXPECT_EQ(notes.section(), QStringLiteral("trash"));
    EXPECT_EQ(notes.search(), QStringLiteral("plan"));
    EXPECT_EQ(notes.selectionText(), QStringLiteral("n1"));
    EXPECT_EQ(notes.sessionDetailIDText(), QStringLiteral("s1"));
    EXPECT_EQ(notes.settingsPane(), SettingsPane::audio);
    EXPECT_EQ(notes.captureSurface(), CaptureSurface::talk);
    EXPECT_EQ(notes.windowLayout(), WindowLayout::compactFor(CaptureKind::talk));
    EXPECT_TRUE(notes.talkUsesWorkspace());
    EXPECT_TRUE(notes.talkWorkspaceVisible());
}

// QML binds the model's own readings, which notify through the host face's
// signals, and its parts' readings through the model's constant part
// properties (`notes.account.showsSignIn`): every reading must have a change
// signal, or its bindings would never update.
TEST(NotesModelProperties, EveryReadingQmlBindsHasAChangeSignal) {
    const QMetaObject& model = NotesModel::staticMetaObject;
    // propertyOffset() is where the class's own properties begin, after the inherited ones. Were
    // there none of its own, the loop would check nothing and still pass.
    ASSERT_GT(model.propertyCount(), model.propertyOffset());
    int parts = 0;
    for (int index = model.propertyOffset(); index < model.propertyCount(); ++index) {
        const QMetaProperty property = model.property(index);
        // A constant property is how the model hands out a part: the pointer stays the same, so it
        // needs no signal, and the part's own readings are checked instead.
        if (!property.isConstant()) {
            ASSERT_TRUE(property.hasNotifySignal()) << property.name();
            // The signal must be the one NotesHost declares. A signal of the same name declared
            // again in the model would be a different one, and listeners on the host would miss
            // it.
            EXPECT_EQ(property.notifySignal().enclosingMetaObject(), &NotesHost::staticMetaObject) << property.name();
            continue;
        }
        // Qt gives a meta-object here for a pointer to a QObject type but null for a plain value
        // such as a string, so a constant reading that is no part fails at the next line.
        const QMetaObject* part = property.metaType().metaObject();
        ASSERT_NE(part, nullptr) << property.name() << " is a part";
        ++parts;
        ASSERT_GT(part->propertyCount(), part->propertyOffset()) << property.name();
        // Inside a part constant readings are not excused: each of the part's own properties needs
        // a signal.
        for (int at = part->propertyOffset(); at < part->propertyCount(); ++at)
            EXPECT_TRUE(part->property(at).hasNotifySignal()) << property.name() << "." << part->property(at).name();
    }
    // Keeps the loop honest: a part that lost its property, or a new one, changes the count and
    // must be looked at here.
    EXPECT_EQ(parts, 2) << "account and navigation";
}

TEST_F(Navigation, TheLocalLibraryRefusesEveryRequest) {
    NotesModel& notes = localModel();
    // The same request is accepted by a confirmed cloud model, so the refusal comes from the
    // library being the local one.
    EXPECT_EQ(navigate(notes, toNotes), elsewhere);
}

TEST_F(Navigation, ADraftThatMeetsAConflictStopsTheNavigation) {
    cloudNotes.addNote(QStringLiteral("Plan"));
    NotesModel& notes = confirmedModel();
    const notes::Note note = notes.notes().front().toNote();
    notes.select(note);
    // The edit leaves an unsaved draft, which the navigation has to save before it may leave the
    // page.
    notes.edit(NoteField::Title, QStringLiteral("mine"));
    notes::Note theirs = note;
    // The service's answer carries its own copy of the note at another revision; with that copy in
    // the 409 body the model can record a conflict.
    theirs.revision = 9;
    service.respondOnce("PATCH", "/api/v1/notes/" + note.id.toStdString(),
                        test::FakeNotesRoutes::error(
                            409, "revision_conflict", "Changed.",
                            QJsonObject{{QStringLiteral("current"), QJsonDocument::fromJson(theirs.toJson()).object()}}));
    // A notes request needs no reload, yet it still saves drafts first. The refused save stops it,
    // and the conflict stays open under the note's identifier.
    EXPECT_EQ(navigate(notes, toNotes),
              QStringLiteral("Your draft could not be saved. Save it or resolve its conflict before opening another page."));
    EXPECT_EQ(notes.conflictID(), note.id);
}

TEST_F(Navigation, APageChangeDuringTheReloadWins) {
    cloudNotes.addNote(QStringLiteral("Plan"), QString(), {QStringLiteral("Work")});
    NotesModel& notes = confirmedModel();
    // The body lists the note the fake already holds, with its label. The target does exist, so
    // the refusal below can only come from the page change.
    test::FakeService::Response slow = test::FakeService::Response::json(
        200, QJsonDocument(QJsonObject{{QStringLiteral("data"), QJsonArray{cloudNotes.notes().front()}},
                                       {QStringLiteral("hasMore"), false}})
                 .toJson(QJsonDocument::Compact)
                 .toStdString());
    // Long enough for the section to be changed below while the request is still waiting for its
    // answer.
    slow.delay = std::chrono::milliseconds(300);
    service.respondOnce("GET", "/api/v1/notes", slow);
    // Two levels: the outer one is empty until the navigation has finished, the inner one is empty
    // if it was not refused. A single optional could not tell "still running" from "accepted".
    std::optional<std::optional<QString>> answer;
    // The lambda captures nothing and takes references as parameters. Captures would live in the
    // temporary closure, which is gone once this statement ends, while parameters stay in the
    // coroutine's frame when it resumes.
    [](NotesModel& model, std::optional<std::optional<QString>>& out) -> QCoro::Task<> {
        out = co_await model.navigateForTalk({VoiceCloudNavigation::Destination::label, std::nullopt, QStringLiteral("Work")},
                                             QStringLiteral("t1"), QStringLiteral("u1"), [] { return true; });
    }(notes, answer);
    // Runs once the call above has come back at its first wait, so the user's move falls between
    // the start of the navigation and its end.
    notes.navigation().setSection(QStringLiteral("trash"));
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, QStringLiteral("The page or draft changed while opening the target. Ask again from the current page."));
    // The later choice of the user stands: the navigation does not put its label page over it.
    EXPECT_EQ(notes.section(), QStringLiteral("trash"));
}

// ---- Talk gate -----------------------------------------------------------------

struct GateCase : test::NamedCase {
    bool isLocal;
    bool signedIn;
    // No value is treated as the free plan. The name is compared with its case, so "Free" is not
    // the free plan.
    std::optional<QString> plan;
    // Three answers: switched on, not in this app, or not known yet, which gives "checking".
    std::optional<bool> enabled;
    QString state;
};

class Gate : public ::testing::TestWithParam<GateCase> {};

// The rules run in order: library and sign-in, then the plan, then whether Talk is switched on. A
// local library with plan "pro" and Talk on still stops at the first and gives "needs-account".
TEST_P(Gate, TheFirstRuleThatAppliesWins) {
    const auto gate = TalkAvailability::current(GetParam().isLocal, GetParam().signedIn, GetParam().plan, GetParam().enabled);
    EXPECT_EQ(gate.name(), GetParam().state);
    // Ties the two readings together: of all the states, only "ready" may start a conversation.
    EXPECT_EQ(gate.canStart(), GetParam().state == QLatin1String("ready"));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Gate,
    ::testing::Values(GateCase{"localWithPro", true, true, QStringLiteral("pro"), true, QStringLiteral("needs-account")},
                      GateCase{"signedOut", false, false, QStringLiteral("pro"), true, QStringLiteral("needs-account")},
                      GateCase{"free", false, true, QStringLiteral("free"), true, QStringLiteral("needs-pro")},
                      GateCase{"noPlanIsFree", false, true, std::nullopt, true, QStringLiteral("needs-pro")},
                      GateCase{"otherCaseIsPaid", false, true, QStringLiteral("Free"), std::nullopt, QStringLiteral("checking")},
                      GateCase{"emptyIsPaid", false, true, QString(), false, QStringLiteral("not-in-this-app")},
                      GateCase{"ready", false, true, QStringLiteral("pro"), true, QStringLiteral("ready")}),
    test::caseName);

TEST(GateNotice, ShownWhenNotSwitchedOnOrCheckingWithAProblem) {
    using State = TalkAvailability::State;
    EXPECT_TRUE(TalkAvailability(State::notInThisApp).showsNotice(std::nullopt));
    EXPECT_FALSE(TalkAvailability(State::checking).showsNotice(std::nullopt));
    // A problem counts by being present, not by its text: while checking, a value without any
    // words already brings up the notice.
    EXPECT_TRUE(TalkAvailability(State::checking).showsNotice(QString()));
    // The remaining states keep the notice hidden even when a problem is passed in.
    for (const State state : {State::needsAccount, State::needsPro, State::ready})
        EXPECT_FALSE(TalkAvailability(state).showsNotice(QStringLiteral("problem")));
}

TEST_F(Navigation, TheModelsGatePrefersTheBillingPlanOverTheTenants) {
    NotesModel& notes =
        cloudModel(test::accountSession(QString::fromStdString(test::sessionToken), QStringLiteral("2027-01-01T00:00:00.000Z"),
                                        QStringLiteral("u1"), QStringLiteral("free")));
    // No billing is known yet, so the plan in the account session decides, and it is "free".
    EXPECT_EQ(notes.talkAvailability().name(), QStringLiteral("needs-pro"));
    BillingStatus billing;
    billing.plan = QStringLiteral("pro");
    notes.setBilling(billing);
    // The billing plan now passes the plan rule. The state is "checking" and not "ready", as
    // nothing here has told the model whether Talk is switched on.
    EXPECT_EQ(notes.talkAvailability().name(), QStringLiteral("checking"));
}

// ---- Organization guards -----------------------------------------------------------

TEST_F(Navigation, TheGuardsRefuseTheOtherLibraryBusyWorkAndDirtyDrafts) {
    NotesModel& notes = localModel();
    // Turns the guard's exception into its sentence; an empty string means that the edit was let
    // through. Each guard has an error type of its own, hence two helpers.
    const auto cloudSentence = [&](const QSet<QString>& ids) {
        try {
            notes.guardCloudOrganizationEdits(ids);
        } catch (const CloudVoiceError& error) {
            EXPECT_EQ(error.status(), 0);
            return error.message();
        }
        return QString();
    };
    const auto localSentence = [&](const QSet<QString>& ids) {
        try {
            notes.guardLocalOrganizationEdits(ids);
        } catch (const VoiceOrganizationError& error) {
            return error.description();
        }
        return QString();
    };
    // The cloud guard refuses on a local model even with no notes named, so the library is checked
    // regardless of which notes are affected.
    EXPECT_EQ(cloudSentence({}), QStringLiteral("Wait for the current library request to finish before undoing these changes."));
    EXPECT_EQ(localSentence({QStringLiteral("n1")}), QString());
    notes::Note note;
    note.id = QStringLiteral("n1");
    NoteDraft draft(note);
    draft.generation = 1;
    notes.setDrafts({{note.id, draft}});
    EXPECT_EQ(localSentence({QStringLiteral("n1")}),
              QStringLiteral("Save or copy your draft in the affected note before applying these changes."));
    // The draft of n1 is still unsaved, but only drafts of the affected notes stand in the way, so
    // an edit to n2 passes.
    EXPECT_EQ(localSentence({QStringLiteral("n2")}), QString());
    notes.setSwitchingWorkspace(true);
    // The set is empty, so no draft can be the cause: a library switch under way refuses every
    // local edit by itself.
    EXPECT_EQ(localSentence({}), QStringLiteral("Wait for the current library request to finish, then retry."));
}

// ---- Voice session deletion -----------------------------------------------------

class SessionDeletion : public test::NotesFixture {
protected:
    // Uses a store of its own that closes on return. The tests call it before they make the model,
    // which then finds the session already in its library.
    VoiceSession createSession(VoiceSessionMode mode) {
        LocalNotesStore store(libraryFolder());
        return store.createVoiceSession(QUuid::createUuid(), mode, QStringLiteral("verbatim-record-v1"));
    }
    // Asks the deletion code itself for the path, so the files a test puts there lie exactly where
    // the removal will look.
    QString folderOf(NotesModel& notes, const VoiceSession& session) {
        const auto folder = SessionRemoval::audioDirectory(session, notes.localStore().directory());
        // A fatal assertion cannot be used here, since it returns without a value and this
        // function must return one.
        EXPECT_TRUE(folder);
        QDir().mkpath(*folder);
        // Leaves access to the owner alone, 0700, whatever the process's umask gave the new
        // folder.
        QFile::setPermissions(*folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return *folder;
    }
    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The caller names the error type it expects. Below, VoiceJournalError tells of the session
    // itself, such as a missing row, and VoiceCaptureError of its folder and the locks in it.
    template <typename Error>
    static QString refusal(NotesModel& notes, const VoiceSession& session) {
        return test::errorOf<Error>([&] { test::runTask(SessionRemoval::remove(session, notes)); });
    }
};

TEST_F(SessionDeletion, RowsAndFolderGoAndALinkInsideIsRemovedNotFollowed) {
    const VoiceSession session = createSession(VoiceSessionMode::record);
    NotesModel& notes = localModel();
    const QString folder = folderOf(notes, session);
    write(QDir(folder).filePath(QStringLiteral("source.pcm")), QByteArray(64, '\0'));
    QDir().mkpath(QDir(folder).filePath(QStringLiteral("talk")));
    // The local variable hides the fixture's member of the same name, hence this->. The file lies
    // outside the session's folder, where the removal has no business.
    const QString outside = this->folder.file(QStringLiteral("outside.txt"));
    write(outside, "keep me");
    // Placed one level down, so the removal meets the link while it works through subfolders.
    // Following it would reach the file outside.
    ASSERT_TRUE(QFile::link(outside, QDir(folder).filePath(QStringLiteral("talk/link"))));

    test::runTask(SessionRemoval::remove(session, notes));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(notes.localStore().voiceSessions(QString(), 10).empty());
    // A second removal is refused as not found instead of passing quietly: the row went together
    // with the folder.
    EXPECT_EQ(refusal<VoiceJournalError>(notes, session), QStringLiteral("This recording session could not be found."));
}

TEST_F(SessionDeletion, ForeignLocksARunningJobAndTheCloudRefuse) {
    const VoiceSession record = createSession(VoiceSessionMode::record);
    const VoiceSession talk = createSession(VoiceSessionMode::talk);
    NotesModel& notes = localModel();

    const QString recordFolder = folderOf(notes, record);
    write(QDir(recordFolder).filePath(QStringLiteral("source.pcm")), QByteArray(64, '\0'));
    // flock locks belong to the open file, not the process, so this descriptor blocks one that the
    // removal opens itself, just as another program's would.
    const int held = ::open(QFile::encodeName(QDir(recordFolder).filePath(QStringLiteral("source.pcm"))).constData(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(refusal<VoiceCaptureError>(notes, record).isEmpty());
    ::close(held);

    const QString talkFolder = folderOf(notes, talk);
    // The folder's ownership is a second kind of lock, taken through the journal as a running
    // capture would take it.
    const auto owner = CaptureAudioJournal::acquireSessionOwnership(talkFolder);
    EXPECT_FALSE(refusal<VoiceCaptureError>(notes, talk).isEmpty());
    // Given back first, or the next refusal would come from this lock and not from the running
    // job.
    owner->release();

    // The job is put straight into the table, so the session counts as being organized without any
    // organizer running.
    sqlite3_exec(StoreProbe::connection(notes.localStore()),
                 ("INSERT INTO voice_organization_jobs(job_id, session_id, request, status, payload) VALUES('j', '"
                  + talk.id.toStdString() + "', '{}', 'running', '{}')")
                     .c_str(),
                 nullptr, nullptr, nullptr);
    EXPECT_EQ(refusal<VoiceJournalError>(notes, talk),
              QStringLiteral("Vellora is still organizing this conversation. Delete it when that finishes."));
    EXPECT_TRUE(QFileInfo::exists(talkFolder));
    // Both rows must be there after the three refusals; the folder check above covers the files of
    // the talk session.
    EXPECT_EQ(notes.localStore().voiceSessions(QString(), 10).size(), 2u) << "refusals keep every row";

    NotesModel& cloud = cloudModel();
    // The session is a local one and its lock is gone; it is refused because the model asked has a
    // cloud library open.
    EXPECT_EQ(refusal<VoiceJournalError>(cloud, record), QStringLiteral("Only sessions on this computer can be deleted here."));
}

TEST_F(SessionDeletion, AFolderBehindALinkIsRefusedAndAnUpperCaseIdentifierHasNoFolder) {
    const VoiceSession session = createSession(VoiceSessionMode::record);
    NotesModel& notes = localModel();
    // Only works out the path. The folder must not exist yet, as the link below takes its name,
    // and making a link over an existing entry fails.
    const auto folder = SessionRemoval::audioDirectory(session, notes.localStore().directory());
    const QString target = this->folder.file(QStringLiteral("elsewhere"));
    QDir().mkpath(target);
    // Makes the parent alone, so that the session's own folder can be the link.
    QDir().mkpath(QFileInfo(*folder).path());
    ASSERT_TRUE(QFile::link(target, *folder));
    EXPECT_EQ(refusal<VoiceCaptureError>(notes, session), QStringLiteral("Voice storage cannot use a redirected folder."));
    EXPECT_TRUE(QFileInfo::exists(target));

    VoiceSession upper = session;
    // Same session, other spelling. Only the identifier as it was issued leads to a folder; in
    // capitals it gives no path at all, so nothing can be deleted through it.
    upper.id = session.id.toUpper();
    EXPECT_FALSE(SessionRemoval::audioDirectory(upper, notes.localStore().directory()));
}

} // namespace
} // namespace vellora
