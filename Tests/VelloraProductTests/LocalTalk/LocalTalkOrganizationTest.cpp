/*
 * Follows a conversation's turns on their way to a job that organizes notes, and on to the JSON
 * text a reply is made from. Splitting text into search terms and planning the next job are
 * checked with tables of cases; candidate search and queueing run over a real library. In the
 * queueing tests the fixture owns the turns, jobs and flag that the queue works on, and the
 * refresh callback reloads them from the store. A plan is therefore only as current as the refresh
 * before it.
 */
#include "LocalTalkPartsSupport.h"

#include "VelloraProduct/Models/LocalTalk/LocalTalkOrganizationQueue.h"
#include "VelloraProduct/Models/LocalTalk/LocalTalkResponse.h"
#include "VelloraSessionCore/VoiceTalkError.h"
#include "VelloraSupport/SerialQueue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace vellora;
using namespace vellora::test;

namespace {

// ---- Search terms -------------------------------------------------------

struct TermsCase : NamedCase {
    QString source;
    // Compared as a list, so order and repeats matter: terms come in the order of their first
    // appearance, each once, and need at least three characters. "e-mail" leaves only "mail",
    // because the hyphen cuts off a single letter, and "Café and CAFE" gives "cafe" once.
    QStringList terms;
};

class TalkNoteTerms : public ::testing::TestWithParam<TermsCase> {};

TEST_P(TalkNoteTerms, foldsAndSplitsTheSource) { EXPECT_EQ(LocalNotesStore::talkNoteTerms(GetParam().source), GetParam().terms); }

INSTANTIATE_TEST_SUITE_P(
    Folding, TalkNoteTerms,
    ::testing::Values(
        // "at" is too short; the comma and the exclamation mark separate.
        TermsCase{{"wordsOfASentence"},
                  QStringLiteral("Meet Bob at 10am, sharp!"),
                  {QStringLiteral("meet"), QStringLiteral("bob"), QStringLiteral("10am"), QStringLiteral("sharp")}},
        TermsCase{{"accentsAndCaseFoldAway"}, QStringLiteral("Café and CAFE"), {QStringLiteral("cafe"), QStringLiteral("and")}},
        // Full case folding: one letter becomes two.
        TermsCase{{"fullCaseFolding"}, QStringLiteral("STRASSE Straße"), {QStringLiteral("strasse")}},
        TermsCase{{"otherScriptsAndDigits"},
                  QStringLiteral("Ελλάδα ٣٤٥ e-mail"),
                  {QStringLiteral("ελλαδα"), QString::fromUtf8("٣٤٥"), QStringLiteral("mail")}},
        // Five scalars, but two user-perceived characters.
        TermsCase{{"countsGraphemeClusters"}, QString::fromUtf8("\u1100\u1161\u11A8\u1100\u1161 abc"), {QStringLiteral("abc")}},
        TermsCase{{"nothingLongEnough"}, QStringLiteral("a, to; !?"), {}}),
    caseName);

// ---- Candidate notes over a real library --------------------------------

class TalkNoteCandidates : public SavedConversationTest {
public:
    // Notes with equal scores are listed by identifier, so the tests choose keys in alphabetical
    // order to get a known result.
    QString note(const QString& key, const QString& title, const QString& body = {}, const QStringList& labels = {}) {
        return store->create(notes::NoteInput(key, title, body, labels, false, std::nullopt), key).id;
    }
    void trash(const QString& id) {
        store->update(id, notes::NoteInput(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1), true);
    }
    // Builds a committed job in memory only. The candidate search takes jobs as an argument, so
    // this one need not be in the store, and it may name notes that are deleted or never existed.
    static VoiceOrganizationJob touching(const QStringList& noteIDs) {
        VoiceOrganizationJob job;
        job.status = VoiceOrganizationJobStatus::committed;
        job.receipt.emplace();
        for (const QString& id : noteIDs) job.receipt->changes.push_back(VoiceChangedNote{id, QStringLiteral("t"), {}, 1, {}});
        return job;
    }
    QStringList candidates(const QString& source, const std::vector<VoiceOrganizationJob>& jobs = {}) {
        return store->talkNoteCandidates(session.id, source, jobs);
    }
    void manyNotes(int count, const QString& prefix) {
        // One transaction for the whole batch, which spares a commit for each of up to 5,000
        // notes.
        store->transaction([&](LocalNotesStore::Transaction& tx) {
            for (int index = 0; index < count; ++index) {
                // Padded to five digits, so index 7 with prefix "n" becomes "n00007" and text
                // order equals number order.
                const QString key = prefix + QStringLiteral("%1").arg(index, 5, 10, QLatin1Char('0'));
                store->create(tx, notes::NoteInput(key, QStringLiteral("Plain"), QStringLiteral("body"), {}, false, {}), key);
            }
        });
    }
};

// "Bob's garden" yields the terms "bob" and "garden"; the lone "s" is too short. "Bobcat" still
// counts for "bob", so a term may match inside a longer word, and "GARDEN" in a body matches
// whatever its case. The trashed note would score as high as the best one but must not appear.
TEST_F(TalkNoteCandidates, scoresTitlesAboveBodiesAndLabels) {
    const QString both = note(QStringLiteral("a-both"), QStringLiteral("Bob and the garden"), QStringLiteral("bob"));
    const QString bobcat = note(QStringLiteral("b-bobcat"), QStringLiteral("Bobcat sightings"));
    const QString label =
        note(QStringLiteral("c-label"), QStringLiteral("Errands"), QStringLiteral("milk"), {QStringLiteral("Garden")});
    const QString body = note(QStringLiteral("d-body"), QStringLiteral("Plans"), QStringLiteral("Water the GARDEN"));
    note(QStringLiteral("e-none"), QStringLiteral("Unrelated"), QStringLiteral("nothing here"));
    const QString deleted = note(QStringLiteral("f-deleted"), QStringLiteral("Bob garden"));
    trash(deleted);

    // both: 4 (bob, title) + 4 (garden, title); bobcat: 4; label and body: 1
    // each, equal, so by identifier.
    EXPECT_EQ(candidates(QStringLiteral("Bob's garden")), (QStringList{both, bobcat, label, body}));
}

TEST_F(TalkNoteCandidates, keepsTheTouchedNotesFirstAndAtMostEightMatches) {
    QStringList touched;
    for (int index = 0; index < 24; ++index)
        touched.append(note(QStringLiteral("t%1").arg(index, 2, 10, QLatin1Char('0')), QStringLiteral("Touched")));
    QStringList matches;
    for (int index = 0; index < 10; ++index)
        matches.append(note(QStringLiteral("m%1").arg(index, 2, 10, QLatin1Char('0')), QStringLiteral("Lunch plans")));
    // A touched note that also matches is not listed twice.
    const QString touchedMatch = note(QStringLiteral("a-touched-match"), QStringLiteral("Lunch"));
    const QString gone = note(QStringLiteral("z-gone"), QStringLiteral("Deleted"));
    trash(gone);

    // 23 touched notes and the touched match make 24 live notes. The deleted note and the unknown
    // identifier bring the list to 26 entries, but neither may appear in the result or count
    // towards the limit.
    QStringList jobNotes = touched.mid(0, 23);
    jobNotes += {touchedMatch, gone, QStringLiteral("local-never-stored")};
    // The first job covers entries 0 to 11 and the second starts at entry 10, so entries 10 and 11
    // are in both and must be listed once. The result is 24 touched notes followed by 7 matches,
    // 31 in all.
    const std::vector<VoiceOrganizationJob> jobs{touching(jobNotes.mid(0, 12)), touching(jobNotes.mid(10))};
    QStringList expected = jobNotes.mid(0, 24);
    expected += matches.mid(0, 7); // the touched match took one of the eight places
    EXPECT_EQ(candidates(QStringLiteral("lunch"), jobs), expected);

    // The 25th live touched note. 24 were accepted above, so this one alone crosses the limit, and
    // the search then fails instead of dropping a note.
    jobNotes.append(touched.at(23));
    EXPECT_EQ(failureOf([&] { candidates(QStringLiteral("lunch"), {touching(jobNotes)}); }),
              QStringLiteral("This conversation has touched too many notes for local Talk's current context. Start a "
                             "new session; its source and receipts are kept."));
}

TEST_F(TalkNoteCandidates, anEmptyLibraryGivesNone) { EXPECT_TRUE(candidates(QStringLiteral("anything at all")).isEmpty()); }

TEST_F(TalkNoteCandidates, refusesALibraryItCannotScanWhole) {
    manyNotes(5'000, QStringLiteral("n"));
    EXPECT_TRUE(candidates(QStringLiteral("plain")).size() == 8) << "5,000 notes are 100 full pages";
    // Numbering starts at 0 again, so another prefix keeps the new key from meeting "n00000". This
    // is note 5,001, one more than the full pages can hold.
    manyNotes(1, QStringLiteral("o"));
    EXPECT_EQ(failureOf([&] { candidates(QStringLiteral("plain")); }),
              QStringLiteral("This library needs a narrower note search before local Talk can organize it. Your "
                             "conversation is saved."));
}

TEST_F(TalkNoteCandidates, refusesALibraryWithAnOversizedNote) {
    // The title matches the query, yet the search neither returns the note nor skips it: one
    // oversized note refuses the whole search.
    note(QStringLiteral("big"), QStringLiteral("Big"), QString(3'200'000, QLatin1Char('x')));
    EXPECT_EQ(failureOf([&] { candidates(QStringLiteral("big")); }),
              QStringLiteral("A library note exceeds local Talk's search limit. Open it in Notes before choosing how "
                             "to organize this conversation."));
}

// ---- Queueing decisions -------------------------------------------------

VoiceTalkTurn turn(const QString& id, VoiceTalkTurnKind kind, VoiceTalkTurnState state, std::optional<QString> text) {
    VoiceTalkTurn value;
    value.id = id;
    value.kind = kind;
    value.state = state;
    // Without text the turn has no transcript at all, which is a different case from a transcript
    // of blanks; the planning table uses both.
    if (text) value.transcript = VoiceTranscriptItem{id, 0, VoiceTranscriptSpeaker::user, *text};
    return value;
}
VoiceTalkTurn spoken(const QString& id) {
    return turn(id, VoiceTalkTurnKind::userAudio, VoiceTalkTurnState::finalized, QStringLiteral("words"));
}
VoiceOrganizationJob job(const QString& id, VoiceOrganizationJobStatus status, const QStringList& sources) {
    VoiceOrganizationJob value;
    value.request.jobID = id;
    value.request.sourceItemIDs = sources;
    value.status = status;
    return value;
}

using Action = LocalTalkOrganizationQueue::Plan::Action;
using Status = VoiceOrganizationJobStatus;

struct PlanCase : NamedCase {
    std::vector<VoiceTalkTurn> turns;
    std::vector<VoiceOrganizationJob> jobs;
    // Allows a single failed job to be replaced. While it is clear, such a job stays as it is and
    // nothing new is queued.
    bool refreshFailed;
    Action action;
    QStringList sourceIDs;
    // In the order of the jobs list, not sorted: j2 before j1 when the jobs come that way.
    QStringList replacing;
};

class OrganizationPlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(OrganizationPlan, decidesWhatTheNextJobCovers) {
    const PlanCase& row = GetParam();
    const auto plan = LocalTalkOrganizationQueue::plan(row.turns, row.jobs, row.refreshFailed);
    EXPECT_EQ(plan.action, row.action);
    // When nothing is to be done the source list is left unchecked. The jobs to replace are
    // compared in every case, and an existing job may be handed back only when it is the one to
    // run.
    if (row.action != Action::none) {
        EXPECT_EQ(plan.sourceIDs, row.sourceIDs);
    }
    EXPECT_EQ(plan.replacingJobIDs, row.replacing);
    EXPECT_EQ(plan.existing.has_value(), row.action == Action::runExisting);
}

const QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c");

// Turns covered by a committed or unchanged job are done. A lone pending or running job is run if
// it covers exactly the open turns: j1 on a and b fits turns a and b, but turn c makes it {a, b,
// c}, so j1 is replaced. A lone job in review waits even with the flag set. Two blocking jobs are
// merged into one, even if one is in review or both failed without the flag. A cancelled job adds
// nothing, so c from j0 stays out. The expected sources are in sorted order, even where the turns
// come as b, a.
INSTANTIATE_TEST_SUITE_P(
    Queueing, OrganizationPlan,
    ::testing::Values(
        PlanCase{{"everythingOrganized"},
                 {spoken(a), spoken(b)},
                 {job(QStringLiteral("j1"), Status::committed, {a}), job(QStringLiteral("j2"), Status::noChange, {b})},
                 false,
                 Action::none,
                 {},
                 {}},
        PlanCase{{"pendingJobCoversTheNewTurns"},
                 {spoken(b), spoken(a)},
                 {job(QStringLiteral("j1"), Status::pending, {a, b})},
                 false,
                 Action::runExisting,
                 {a, b},
                 {}},
        PlanCase{{"runningJobCoversTheNewTurns"},
                 {spoken(a)},
                 {job(QStringLiteral("j1"), Status::running, {a})},
                 false,
                 Action::runExisting,
                 {a},
                 {}},
        PlanCase{{"oneMoreTurnReplacesThePendingJob"},
                 {spoken(a), spoken(b), spoken(c)},
                 {job(QStringLiteral("j1"), Status::pending, {a, b})},
                 false,
                 Action::enqueue,
                 {a, b, c},
                 {QStringLiteral("j1")}},
        PlanCase{{"failedJobWaitsWithoutTheFlag"},
                 {spoken(a)},
                 {job(QStringLiteral("j1"), Status::failed, {a})},
                 false,
                 Action::none,
                 {},
                 {}},
        PlanCase{{"failedJobIsReplacedWithTheFlag"},
                 {spoken(a)},
                 {job(QStringLiteral("j1"), Status::failed, {a})},
                 true,
                 Action::enqueue,
                 {a},
                 {QStringLiteral("j1")}},
        PlanCase{
            {"reviewWaitsForTheUser"}, {spoken(a)}, {job(QStringLiteral("j1"), Status::review, {a})}, true, Action::none, {}, {}},
        PlanCase{{"twoBlockingJobsAreAlwaysReplaced"},
                 {spoken(a), spoken(b)},
                 {job(QStringLiteral("j2"), Status::review, {b}), job(QStringLiteral("j1"), Status::pending, {a}),
                  job(QStringLiteral("j0"), Status::cancelled, {c})},
                 false,
                 Action::enqueue,
                 {a, b},
                 {QStringLiteral("j2"), QStringLiteral("j1")}},
        // A blocking job's sources stay in, even with no new candidate.
        PlanCase{{"blockedSourcesWithoutCandidates"},
                 {},
                 {job(QStringLiteral("j1"), Status::failed, {a}), job(QStringLiteral("j2"), Status::failed, {b})},
                 false,
                 Action::enqueue,
                 {a, b},
                 {QStringLiteral("j1"), QStringLiteral("j2")}},
        PlanCase{{"onlyFinishedUserWordsCount"},
                 {turn(a, VoiceTalkTurnKind::assistant, VoiceTalkTurnState::finalized, QStringLiteral("reply")),
                  turn(b, VoiceTalkTurnKind::userAudio, VoiceTalkTurnState::finalized, QStringLiteral(" \n\t")),
                  turn(c, VoiceTalkTurnKind::userAudio, VoiceTalkTurnState::transcribing, std::nullopt),
                  turn(QStringLiteral("d"), VoiceTalkTurnKind::userText, VoiceTalkTurnState::finalized, QStringLiteral("typed"))},
                 {},
                 false,
                 Action::enqueue,
                 {QStringLiteral("d")},
                 {}}),
    caseName);

// ---- Queueing over a real library ---------------------------------------

// The coordinator's fields, reloaded from the store as its refresh does.
class OrganizationQueueTest : public SavedConversationTest {
public:
    // Only the session is filled in. Turns and jobs start empty, so the first plan sees the stored
    // turns only if the queue refreshes before it plans.
    OrganizationQueueTest() { shown = session; }

    // Makes a new queue on each call; whatever has to last between calls lives in the fixture's
    // fields.
    LocalTalkOrganizationQueue queue() {
        return LocalTalkOrganizationQueue(LocalTalkOrganizationFields{shown, turns, jobs, refreshFailed, &owner,
                                                                      store->directory(), writes, [this]() -> QCoro::Task<> {
                                                                          // Counts from 1 before comparing, so 0 never
                                                                          // matches. A failing refresh throws before reload(),
                                                                          // which leaves the turns and jobs as the previous
                                                                          // refresh set them.
                                                                          if (++refreshes == failingRefresh)
                                                                              throw VoiceTalkError::missing();
                                                                          reload();
                                                                          co_return;
                                                                      }});
    }
    // The temporary queue lives to the end of this full expression, and so until runTask() has
    // returned. Keeping the task and running it in a later statement would leave its coroutine
    // working on a destroyed queue.
    std::optional<VoiceOrganizationJob> queueNow() { return runTask(queue().queueOrganization()); }
    VoiceOrganizationContext contextNow(const QStringList& sourceIDs) { return runTask(queue().context(sourceIDs)); }
    void reload() {
        turns = store->talkTurns(session.id, -1, false, 100);
        jobs = store->organizationJobs(session.id, std::nullopt, std::numeric_limits<qint64>::max(), 100);
    }
    QString typed(const QString& text) { return store->addTalkTextTurn(session.id, newID(), text, newID()).id; }
    // Identifiers are made at run time and have no known order, while a job lists its sources
    // sorted, so expected lists are sorted before they are compared.
    static QStringList sorted(QStringList ids) {
        ids.sort();
        return ids;
    }

    std::optional<VoiceSession> shown;
    std::vector<VoiceTalkTurn> turns;
    std::vector<VoiceOrganizationJob> jobs;
    // Starts set, so that a test can tell whether the queue has cleared it.
    bool refreshFailed = true;
    int refreshes = 0;
    int failingRefresh = 0; // the refresh that throws; 0: none
    QObject owner;
    SerialQueue writes{QStringLiteral("Talk library writes")};
};

TEST_F(OrganizationQueueTest, enqueuesOneJobAndThenRunsIt) {
    const QString first = typed(QStringLiteral("Buy milk"));
    const QString second = typed(QStringLiteral("Call Bob about the garden"));
    const QString garden =
        store->create(notes::NoteInput(QStringLiteral("g"), QStringLiteral("Garden"), {}, {}, false, {}), QStringLiteral("g")).id;

    const std::optional<VoiceOrganizationJob> queued = queueNow();
    ASSERT_TRUE(queued);
    EXPECT_EQ(queued->status, VoiceOrganizationJobStatus::pending);
    EXPECT_EQ(queued->request.sourceItemIDs, sorted({first, second}));
    // Turns are numbered from 0, so the second of two is number 1.
    EXPECT_EQ(queued->request.throughSequence, 1);
    ASSERT_EQ(queued->request.notes.size(), 1u);
    // Found through the word "garden" in the second turn; the note's title is the only text it has
    // to match.
    EXPECT_EQ(queued->request.notes.front().noteID, garden);
    EXPECT_FALSE(refreshFailed);
    EXPECT_EQ(refreshes, 3) << "before the plan, in the context, after the enqueue";
    EXPECT_EQ(jobs.size(), 1u) << "the fields hold the stored job";

    // The pending job already covers both: it is run, not queued again.
    EXPECT_EQ(queueNow()->request.jobID, queued->request.jobID);
    reload();
    EXPECT_EQ(jobs.size(), 1u);

    const QString third = typed(QStringLiteral("And eggs"));
    // The third turn makes the wanted set larger than what the pending job covers. The queue then
    // stores a new job over all three turns and cancels the old one, so no two jobs wait for the
    // same words.
    const std::optional<VoiceOrganizationJob> replacing = queueNow();
    ASSERT_TRUE(replacing);
    EXPECT_EQ(replacing->request.sourceItemIDs, sorted({first, second, third}));
    EXPECT_EQ(store->organizationJob(queued->request.jobID).status, VoiceOrganizationJobStatus::cancelled);
}

TEST_F(OrganizationQueueTest, enqueuesNothingWhileATurnIsUnfinished) {
    typed(QStringLiteral("Buy milk"));
    // Reserved and never finished, so this turn alone blocks the organizing, although the typed
    // turn before it is complete.
    store->reserveTalkAssistantTurn(session.id, newID(), newID());
    EXPECT_EQ(failureOf([&] { queueNow(); }),
              QStringLiteral("Finish or recover the pending source before organizing this conversation."));
    EXPECT_TRUE(refreshFailed) << "cleared only once the context is built";
    EXPECT_TRUE(jobs.empty());

    // With no session shown the request fails with the same sentence that a missing Talk source
    // gives. This comes last because the queue cannot work for the rest of the test.
    shown.reset();
    EXPECT_EQ(failureOf([&] { contextNow({QStringLiteral("x")}); }), QStringLiteral("This Talk source could not be found."));
}

TEST_F(OrganizationQueueTest, aFailedReloadAfterTheEnqueueKeepsTheJob) {
    typed(QStringLiteral("Buy milk"));
    // The third refresh is the one after the enqueue. By then the job is stored and the flag is
    // cleared, so the caller gets an error although the work was queued.
    failingRefresh = 3;
    EXPECT_EQ(failureOf([&] { queueNow(); }), QStringLiteral("This Talk source could not be found."));
    EXPECT_FALSE(refreshFailed);
    // Asks the store directly, because the failed refresh never loaded the new job into the
    // fixture's list.
    EXPECT_EQ(store->organizationJobs(session.id, std::nullopt, std::numeric_limits<qint64>::max(), 100).size(), 1u);
}

TEST_F(OrganizationQueueTest, theContextJoinsTheChosenTranscripts) {
    const QString first = typed(QStringLiteral("Bobcat tracks"));
    // Not chosen for the context, yet its words would match the second note. That note's absence
    // shows that only the chosen turns are searched with.
    typed(QStringLiteral("Unrelated words"));
    const QString wanted =
        store->create(notes::NoteInput(QStringLiteral("w"), QStringLiteral("Bobcat"), {}, {}, false, {}), QStringLiteral("w")).id;
    store->create(notes::NoteInput(QStringLiteral("u"), QStringLiteral("Unrelated"), {}, {}, false, {}), QStringLiteral("u"));
    const VoiceOrganizationContext context = contextNow({first});
    EXPECT_EQ(context.sourceItemIDs, QStringList{first});
    EXPECT_EQ(context.throughSequence, 1) << "the conversation up to its last turn";
    ASSERT_EQ(context.notes.size(), 1u);
    EXPECT_EQ(context.notes.front().noteID, wanted);
}

// ---- Reply input --------------------------------------------------------

class ReplyInput : public OrganizationQueueTest {
public:
    // Adds a turn to the store on each call. The markup in its text puts angle brackets into the
    // conversation, which the input has to escape.
    VoiceOrganizationContext context() {
        const QString id = typed(QStringLiteral("Plan <b>lunch</b>"));
        return store->organizationContext(session.id, 0, {id}, {});
    }
    static QJsonObject parsed(const QString& text) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
        return document.object();
    }
};

TEST_F(ReplyInput, carriesTheConversationAndEachJobsState) {
    const VoiceOrganizationContext conversation = context();
    VoiceOrganizationJob failed = job(QStringLiteral("j1"), Status::failed, {QStringLiteral("s1")});
    failed.failure = QStringLiteral("model <stopped>");
    // Set beside a failure on purpose: the status decides which text becomes the explanation, and
    // for a failed job that must be the failure.
    failed.noChangeExplanation = QStringLiteral("not this one");
    VoiceOrganizationJob unchanged = job(QStringLiteral("j2"), Status::noChange, {QStringLiteral("s2")});
    unchanged.noChangeExplanation = QStringLiteral("nothing to save");
    // The identifiers are out of order, so the check below shows that saved notes keep the
    // receipt's order and are not sorted.
    VoiceOrganizationJob committed = TalkNoteCandidates::touching({QStringLiteral("n2"), QStringLiteral("n1")});
    committed.request.sourceItemIDs = {QStringLiteral("s3")};
    const VoiceOrganizationJob pending = job(QStringLiteral("j4"), Status::pending, {QStringLiteral("s4")});

    const QString text = LocalTalkResponse::input(conversation, {failed, unchanged, committed, pending});
    // No angle bracket may stand in the raw text, yet the parsed explanation reads "model
    // <stopped>" again. They must therefore be written as escapes that a JSON parser undoes, not
    // removed or replaced.
    EXPECT_FALSE(text.contains(QLatin1Char('<')) || text.contains(QLatin1Char('>')));
    const QJsonObject input = parsed(text);
    EXPECT_EQ(input.value(QStringLiteral("conversation")).toString(), conversation.modelInput());
    const QJsonArray organization = input.value(QStringLiteral("organization")).toArray();
    ASSERT_EQ(organization.size(), 4);
    const auto entry = [&](int index) { return organization.at(index).toObject(); };
    EXPECT_EQ(entry(0).value(QStringLiteral("status")).toString(), QStringLiteral("failed"));
    EXPECT_EQ(entry(0).value(QStringLiteral("explanation")).toString(), QStringLiteral("model <stopped>"));
    EXPECT_EQ(entry(1).value(QStringLiteral("explanation")).toString(), QStringLiteral("nothing to save"));
    EXPECT_EQ(entry(2).value(QStringLiteral("status")).toString(), QStringLiteral("committed"));
    EXPECT_EQ(entry(2).value(QStringLiteral("savedNoteIDs")).toArray(), (QJsonArray{QStringLiteral("n2"), QStringLiteral("n1")}));
    EXPECT_EQ(entry(3).value(QStringLiteral("sourceItemIDs")).toArray(), QJsonArray{QStringLiteral("s4")});
    EXPECT_TRUE(entry(3).value(QStringLiteral("savedNoteIDs")).toArray().isEmpty());
    // A job with nothing to explain leaves the key out instead of giving an empty text.
    EXPECT_FALSE(entry(3).contains(QStringLiteral("explanation")));
}

TEST_F(ReplyInput, acceptsExactlyTheLimit) {
    const VoiceOrganizationContext conversation = context();
    VoiceOrganizationJob padded = job(QStringLiteral("j1"), Status::failed, {});
    // Present but empty, so that whatever surrounds the explanation is already part of the
    // measured base size.
    padded.failure = QString();
    const qsizetype base = LocalTalkResponse::input(conversation, {padded}).toUtf8().size();
    // Each "x" is one byte in UTF-8 and needs no escape, so the base plus this padding comes to
    // the limit exactly, 57,344 bytes. A character that took more bytes or had to be escaped would
    // overshoot it.
    padded.failure = QString(LocalTalkResponse::maximumInputBytes - base, QLatin1Char('x'));
    EXPECT_EQ(LocalTalkResponse::input(conversation, {padded}).toUtf8().size(), 57'344);
    // One byte more, 57,345, is refused with a message; the text is not cut to fit. Together with
    // the check above this fixes the limit as inclusive.
    padded.failure->append(QLatin1Char('x'));
    EXPECT_EQ(failureOf([&] { LocalTalkResponse::input(conversation, {padded}); }),
              QStringLiteral("This conversation needs a new session before the local model can continue. All source "
                             "is kept in Sessions."));
}

} // namespace
