// The store's retry and state rules as tables: every idempotent family
// replays its first receipt and refuses other content under the same
// identity; the job queue moves only along its transition table.
#include "OrganizationTestSupport.h"
#include "TestCases.h"

#include "VelloraSessionCore/VoiceJournalError.h"
#include "VelloraSessionCore/VoiceOrganizationJob.h"
#include "VelloraSessionCore/VoiceOrganizationJobError.h"
#include "VelloraSessionCore/VoiceTalkError.h"

namespace vellora::test {
namespace {

// Which error family answers a reused identity.
enum class Family { journal, talk, organization };

// The first initializer of a row goes to the NamedCase base and labels the test instance. The
// callbacks take the fixture as well as the store because the session and instruction IDs they
// need exist only after SetUp has run.
struct ReplayCase : test::NamedCase {
    Family family;
    // Applies the request under a fixed identity: `variant` 0 is the first
    // request, 1 is other content. Returns the result as JSON text.
    std::function<QString(ConversationTest& t, LocalNotesStore& store, int variant)> run;
    // Moves the record on after the first application (may do nothing).
    std::function<void(ConversationTest& t, LocalNotesStore& store)> moveOn;
};

// WithParamInterface adds the row parameter to an existing fixture. The fixture's members are
// public, which is what lets the row callbacks, being free lambdas, read the session and call
// apply.
class IdempotencyTest : public ConversationTest, public ::testing::WithParamInterface<ReplayCase> {};

TEST_P(IdempotencyTest, theSameRequestReplaysAndOtherContentIsRefused) {
    const ReplayCase& row = GetParam();
    const QString first = row.run(*this, *store, 0);
    // Rows without a moveOn pass nullptr, which leaves the std::function empty and makes this
    // condition false.
    if (row.moveOn) row.moveOn(*this, *store);
    // The replay must give the first answer, not one computed from the present state, so the text
    // is compared with the result saved before moveOn ran.
    EXPECT_EQ(row.run(*this, *store, 0), first);
    // ADD_FAILURE records a failure and does not throw, so it cannot be mistaken for a refusal.
    // Each handler checks both the family and the kind: the right kind from the wrong error class
    // still fails the row. An exception of another type leaves the test body and fails it as well.
    try {
        row.run(*this, *store, 1);
        ADD_FAILURE() << "other content under the same identity was accepted";
    } catch (const VoiceJournalError& error) {
        EXPECT_EQ(row.family, Family::journal);
        EXPECT_EQ(error.kind(), VoiceJournalError::Kind::reusedIdentity);
    } catch (const VoiceTalkError& error) {
        EXPECT_EQ(row.family, Family::talk);
        EXPECT_EQ(error.kind(), VoiceTalkError::Kind::reusedIdentity);
    } catch (const VoiceOrganizationError& error) {
        EXPECT_EQ(row.family, Family::organization);
        EXPECT_EQ(error.kind(), VoiceOrganizationError::Kind::reusedIdentity);
    }
}

// The rows return objects of different classes. Reducing each to JSON text gives them one
// comparable type, and equality then covers whatever toJson writes.
QString json(const QJsonObject& object) { return LocalNotesStore::voiceJSON(object); }

INSTANTIATE_TEST_SUITE_P(
    Families, IdempotencyTest,
    ::testing::Values(
        ReplayCase{
            "sessionEvent", Family::journal,
            [](ConversationTest& t, LocalNotesStore& s, int v) {
                // Sequence 2 is the next free one after the fixture's items at 0 and 1. Only the
                // text depends on the variant, so the refusal can come from nothing but the
                // changed content.
                const auto item = VoiceTranscriptItem{QStringLiteral("u9"), 2, VoiceTranscriptSpeaker::user,
                                                      v ? QStringLiteral("other") : QStringLiteral("later")};
                // The fixture leaves the session at revision 4, this event makes it 5 and moveOn
                // makes it 6. The replay still sends 4, so the store has to recognize the event
                // identity before it would reject the revision as out of date.
                return json(
                    s.applyVoiceEvent(t.session.id, QStringLiteral("ev"), 4, VoiceSessionChange::finalTranscript(item)).toJson());
            },
            [](ConversationTest& t, LocalNotesStore& s) {
                s.applyVoiceEvent(t.session.id, QStringLiteral("ev2"), 5,
                                  VoiceSessionChange::capture(VoiceCaptureState::inputClosed));
            }},
        ReplayCase{"instructionSave", Family::organization,
                   [](ConversationTest& t, LocalNotesStore& s, int v) {
                       // No moveOn is needed here, because the first save itself creates a newer
                       // instruction revision. The replay repeats the old base ID and must still
                       // get the first result.
                       return json(s.saveVoiceInstructions(t.instructions.id, QStringLiteral("save"),
                                                           v ? QStringLiteral("Other") : QStringLiteral("Be brief"),
                                                           VoiceAutomationPolicy::automatic)
                                       .toJson());
                   },
                   nullptr},
        ReplayCase{
            "batch", Family::organization,
            [](ConversationTest& t, LocalNotesStore& s, int v) {
                // The batch and operation IDs stay fixed and only the title changes, from A to B,
                // so the second proposal claims an identity that is already used.
                const auto op = VoiceNoteOperation::create(QStringLiteral("c"), v ? QStringLiteral("B") : QStringLiteral("A"),
                                                           QStringLiteral("body"), {});
                return json(s.applyOrganizationBatch(t.session.id, QStringLiteral("batch"), t.instructions.id,
                                                     {QStringLiteral("u0")}, VoiceOrganizationProposal({op}), false)
                                .toJson());
            },
            [](ConversationTest& t, LocalNotesStore&) { t.apply(VoiceSessionChange::capture(VoiceCaptureState::inputClosed)); }},
        ReplayCase{
            "jobEnqueue", Family::organization,
            [](ConversationTest& t, LocalNotesStore& s, int v) {
                VoiceOrganizationJobRequest r;
                r.jobID = QStringLiteral("job");
                r.sessionID = t.session.id;
                r.instructionRevision = t.instructions.id;
                // Both source lists are valid for this conversation. The refusal of the second
                // shows that the sources belong to the content compared under a job ID.
                r.sourceItemIDs = v ? QStringList{QStringLiteral("u0"), QStringLiteral("a1")} : QStringList{QStringLiteral("u0")};
                r.throughSequence = 1;
                const VoiceOrganizationJob job = s.enqueueOrganizationJob(r, {});
                // Only the ID and queue sequence are compared, since moveOn cancels the job and
                // its status may differ by the time of the replay. An equal sequence shows that
                // the job was not queued a second time.
                return QString(job.request.jobID + QString::number(job.sequence));
            },
            [](ConversationTest&, LocalNotesStore& s) { s.cancelOrganizationJob(QStringLiteral("job")); }},
        ReplayCase{"undo", Family::organization,
                   [](ConversationTest& t, LocalNotesStore& s, int v) {
                       // The row prepares its own data on the first call: two batches that can be
                       // undone. Later calls find at least two history entries and skip this, so
                       // the replay and the variant work on the same b1 and b2.
                       if (s.organizationHistory(std::nullopt, std::nullopt, std::numeric_limits<qint64>::max(), 100).size()
                           < 2) {
                           for (const char* batch : {"b1", "b2"}) {
                               s.applyOrganizationBatch(t.session.id, QString::fromLatin1(batch), t.instructions.id,
                                                        {QStringLiteral("u0")},
                                                        VoiceOrganizationProposal({VoiceNoteOperation::create(
                                                            QStringLiteral("c"), QStringLiteral("T"), QStringLiteral("B"), {})}),
                                                        false);
                           }
                       }
                       // The undo identity is fixed and the variant picks another batch, b2 in
                       // place of b1. Undoing b2 would be a valid request under an identity of its
                       // own.
                       return json(s.undoOrganizationBatch(t.session.id, v ? QStringLiteral("b2") : QStringLiteral("b1"),
                                                           QStringLiteral("undo"))
                                       .toJson());
                   },
                   nullptr},
        ReplayCase{"typedTurn", Family::talk,
                   [](ConversationTest& t, LocalNotesStore& s, int v) {
                       return json(s.addTalkTextTurn(t.session.id, QStringLiteral("t2"),
                                                     v ? QStringLiteral("b") : QStringLiteral("a"), QStringLiteral("talk-event"))
                                       .toJson());
                   },
                   [](ConversationTest& t, LocalNotesStore& s) {
                       // A typed turn also writes a transcript event to the session journal, which
                       // advances the session revision. The fixture's copy is old at this point
                       // and must be read again, or apply would send an outdated revision.
                       t.session = s.voiceSession(t.session.id);
                       t.apply(VoiceSessionChange::capture(VoiceCaptureState::inputClosed));
                   }},
        ReplayCase{"assistantTurnAfterAnotherEventKind", Family::talk,
                   [](ConversationTest& t, LocalNotesStore& s, int v) {
                       if (v) {
                           // The same event identity for another kind of talk operation.
                           return json(s.addTalkTextTurn(t.session.id, QStringLiteral("t3"), QStringLiteral("x"),
                                                         QStringLiteral("shared"))
                                           .toJson());
                       }
                       // The first use of "shared" reserves an assistant turn. The variant then
                       // sends it with a typed turn, so this row shows that talk operations of
                       // different kinds draw on one set of event identities.
                       return json(
                           s.reserveTalkAssistantTurn(t.session.id, QStringLiteral("t2"), QStringLiteral("shared")).toJson());
                   },
                   nullptr}),
    test::caseName);

// ---- The job queue's transitions ----------------------------------------------

using Status = VoiceOrganizationJobStatus;

// The states a job can be brought to before the tested operation. Both committed and review are
// reached by completing a claimed job; the automation policy of the instructions decides which one
// results.
enum class From { pending, running, failed, cancelled, committed, review };
enum class Op { claim, release, fail, retry, cancel, complete, approve };

struct TransitionCase : test::NamedCase {
    From from;
    Op op;
    const char* expected; // a status raw value, "none" for no claim, or an error kind
};

class JobTransitionTest : public ConversationTest, public ::testing::WithParamInterface<TransitionCase> {
protected:
    // The attempt token from the claim in bringTo. Pending rows never claim, so their release and
    // complete calls carry no token the store has issued and are answered with staleAttempt.
    QString token;

    void bringTo(From from) {
        // This has to come before the request is filled in, because it replaces both the session
        // and the instructions whose IDs the request copies.
        if (from == From::review) useReviewPolicy();
        VoiceOrganizationJobRequest r;
        r.jobID = QStringLiteral("job");
        r.sessionID = session.id;
        r.instructionRevision = instructions.id;
        r.sourceItemIDs = {QStringLiteral("u0")};
        r.throughSequence = 1;
        store->enqueueOrganizationJob(r, {});
        if (from == From::pending) return;
        if (from == From::cancelled) {
            store->cancelOrganizationJob(QStringLiteral("job"));
            return;
        }
        // The claim moves the job to running and yields the token that fail and complete must
        // present. The result is dereferenced unchecked, which relies on the job having just been
        // queued as pending.
        token = store->claimOrganizationJob(QStringLiteral("job"), 60)->attemptToken;
        if (from == From::failed) store->failOrganizationJob(QStringLiteral("job"), token, QStringLiteral("broke"));
        // One call serves both states: the default instructions let the proposal commit at once,
        // while the review policy holds it for approval.
        if (from == From::committed || from == From::review) complete();
    }
    // The proposal is identical on each call, so the rows that complete a job twice send an exact
    // repeat with the same token. They expect the status already reached, not an error.
    VoiceOrganizationJob complete() {
        return store->completeOrganizationJob(QStringLiteral("job"), token,
                                              VoiceOrganizationProposal({VoiceNoteOperation::create(
                                                  QStringLiteral("c"), QStringLiteral("T"), QStringLiteral("B"), {})}));
    }
    // Returns the status the operation reports, as its raw text. Refusals are thrown through to
    // the test body, which turns them into the same kind of text.
    QString run(Op op) {
        switch (op) {
        case Op::claim: {
            // A claim that finds nothing to take is not an error but an empty result, hence the
            // separate word "none" in the table.
            const auto lease = store->claimOrganizationJob(QStringLiteral("job"), 60);
            return lease ? rawValue(lease->job.status) : QStringLiteral("none");
        }
        case Op::release:
            return rawValue(store->releaseOrganizationJob(QStringLiteral("job"), token).status);
        case Op::fail:
            return rawValue(store->failOrganizationJob(QStringLiteral("job"), token, QStringLiteral("again")).status);
        case Op::retry:
            return rawValue(store->retryOrganizationJob(QStringLiteral("job")).status);
        case Op::cancel:
            return rawValue(store->cancelOrganizationJob(QStringLiteral("job")).status);
        case Op::complete:
            return rawValue(complete().status);
        case Op::approve:
            return rawValue(store->approveOrganizationJob(QStringLiteral("job")).status);
        }
        // Reached only for a value outside the enum. The switch has no default, so compilers that
        // check enum switches can point out an operation added without a case.
        return {};
    }
};

QString kindName(VoiceOrganizationJobError::Kind kind) {
    switch (kind) {
    case VoiceOrganizationJobError::Kind::invalid:
        return QStringLiteral("invalid");
    case VoiceOrganizationJobError::Kind::missing:
        return QStringLiteral("missing");
    case VoiceOrganizationJobError::Kind::staleAttempt:
        return QStringLiteral("staleAttempt");
    case VoiceOrganizationJobError::Kind::cancelled:
        // Statuses and error kinds share the expected column. A plain "cancelled" would read the
        // same as the job status, and the rows cancelledCancel (a status) and cancelledApprove (an
        // error) could not be told apart.
        return QStringLiteral("cancelledError");
    case VoiceOrganizationJobError::Kind::notReviewable:
        return QStringLiteral("notReviewable");
    case VoiceOrganizationJobError::Kind::notRetryable:
        return QStringLiteral("notRetryable");
    }
    return {};
}

TEST_P(JobTransitionTest, movesOnlyAlongTheTable) {
    const TransitionCase& row = GetParam();
    bringTo(row.from);
    // Taken after bringTo, so it holds the starting state of the row and not the freshly queued
    // job.
    const QString before = LocalNotesStore::voiceJSON(store->organizationJob(QStringLiteral("job")).toJson());
    QString outcome;
    bool refused = false;
    try {
        outcome = run(row.op);
    } catch (const VoiceOrganizationJobError& error) {
        outcome = kindName(error.kind());
        refused = true;
    }
    EXPECT_EQ(outcome, QString::fromLatin1(row.expected));
    // A refusal or an empty claim must leave the stored job identical in its whole JSON, not just
    // in its status. Rows that answer with a status skip this, even where that status is the
    // starting one, as in committedCancel.
    if (refused || outcome == QStringLiteral("none")) {
        EXPECT_EQ(LocalNotesStore::voiceJSON(store->organizationJob(QStringLiteral("job")).toJson()), before);
    }
}

// A few rows carry rules that are easy to break. A failed job cannot be claimed until a retry
// makes it pending again. A cancelled job cannot be retried. Cancelling a committed job reports
// "committed" without an error, while a job in review can still be cancelled. A spent token is
// stale for release but still accepted for an exact repeat of complete.
INSTANTIATE_TEST_SUITE_P(Table, JobTransitionTest,
                         ::testing::Values(TransitionCase{"pendingClaim", From::pending, Op::claim, "running"},
                                           TransitionCase{"pendingRelease", From::pending, Op::release, "staleAttempt"},
                                           TransitionCase{"pendingComplete", From::pending, Op::complete, "staleAttempt"},
                                           TransitionCase{"pendingRetry", From::pending, Op::retry, "notRetryable"},
                                           TransitionCase{"pendingApprove", From::pending, Op::approve, "notReviewable"},
                                           TransitionCase{"pendingCancel", From::pending, Op::cancel, "cancelled"},
                                           TransitionCase{"runningClaimUnderLiveLease", From::running, Op::claim, "none"},
                                           TransitionCase{"runningRelease", From::running, Op::release, "pending"},
                                           TransitionCase{"runningFail", From::running, Op::fail, "failed"},
                                           TransitionCase{"runningComplete", From::running, Op::complete, "committed"},
                                           TransitionCase{"runningApprove", From::running, Op::approve, "notReviewable"},
                                           TransitionCase{"runningCancel", From::running, Op::cancel, "cancelled"},
                                           TransitionCase{"failedClaim", From::failed, Op::claim, "none"},
                                           TransitionCase{"failedRetry", From::failed, Op::retry, "pending"},
                                           TransitionCase{"failedApprove", From::failed, Op::approve, "notReviewable"},
                                           TransitionCase{"failedCancel", From::failed, Op::cancel, "cancelled"},
                                           TransitionCase{"cancelledClaim", From::cancelled, Op::claim, "none"},
                                           TransitionCase{"cancelledRetry", From::cancelled, Op::retry, "notRetryable"},
                                           TransitionCase{"cancelledApprove", From::cancelled, Op::approve, "cancelledError"},
                                           TransitionCase{"cancelledCancel", From::cancelled, Op::cancel, "cancelled"},
                                           TransitionCase{"committedCancel", From::committed, Op::cancel, "committed"},
                                           TransitionCase{"committedApprove", From::committed, Op::approve, "committed"},
                                           TransitionCase{"committedRepeatComplete", From::committed, Op::complete, "committed"},
                                           TransitionCase{"committedRelease", From::committed, Op::release, "staleAttempt"},
                                           TransitionCase{"reviewClaim", From::review, Op::claim, "none"},
                                           TransitionCase{"reviewApprove", From::review, Op::approve, "committed"},
                                           TransitionCase{"reviewCancel", From::review, Op::cancel, "cancelled"},
                                           TransitionCase{"reviewRepeatComplete", From::review, Op::complete, "review"}),
                         test::caseName);

// The request digests are part of the stored format: a library written by
// an earlier run, and a recovery that recomputes a request to ask whether it
// was applied, match only these exact texts.
using DigestRecipeTest = ConversationTest;

TEST_F(DigestRecipeTest, storedRequestsAreTheDigestsOfTheirFixedTexts) {
    const QString sid = session.id;
    // The session ID is random in each run, so the fixed texts carry the marker SID, filled in
    // just before hashing. The replacement is case-sensitive and leaves keys such as "sessionID"
    // and "sourceItemIDs" alone. The text is taken by value because replace changes it in place.
    auto digestOf = [&](QString text) { return LocalNotesStore::hash(text.replace(QStringLiteral("SID"), sid)); };
    auto voiceRequest = [&](const QString& event) {
        return scalar("SELECT request FROM voice_events WHERE session_id=? AND event_id=?", {sid, event});
    };
    // Talk operations are recorded in a table of their own, apart from the journal's voice_events.
    // Some of them also write a journal event, which is why both lookups are needed.
    auto talkRequest = [&](const QString& event) {
        return scalar("SELECT request FROM voice_talk_events WHERE session_id=? AND event_id=?", {sid, event});
    };

    // Kept in a local because the digest contains the revision the event was sent with. The
    // fixture leaves it at 4, so the hashed text is 4:{"capture":{"_0":"paused"}}.
    const qint64 base = session.revision;
    store->applyVoiceEvent(sid, QStringLiteral("pause"), base, VoiceSessionChange::capture(VoiceCaptureState::paused));
    EXPECT_EQ(voiceRequest(QStringLiteral("pause")),
              LocalNotesStore::hash(QString::number(base) + QStringLiteral(R"(:{"capture":{"_0":"paused"}})")));

    const QString epoch = QStringLiteral("0b7a3c1e-5d2f-4a6b-9c8d-7e6f5a4b3c2d");
    const QString owner = QStringLiteral("1c8b4d2f-6e3a-4b7c-8d9e-0f1a2b3c4d5e");
    store->beginTalkEpoch(sid, epoch, owner, QStringLiteral("en-US"), QStringLiteral("begin"));
    // A talk request is hashed as a JSON array of strings that starts with the operation name, so
    // two operations with equal arguments still get different digests. The order of the elements
    // is part of the format.
    EXPECT_EQ(talkRequest(QStringLiteral("begin")),
              digestOf(QStringLiteral(R"(["beginEpoch","SID","%1","%2","en-US"])").arg(epoch, owner)));
    store->applyTalkEpochEvent(sid, epoch, owner, QStringLiteral("activate"), 1, VoiceTalkEpochChange::activate());
    // The expected revision enters as the string "1", not as a number, and the change as JSON text
    // inside a string, which is why its quotes are escaped.
    EXPECT_EQ(talkRequest(QStringLiteral("activate")),
              digestOf(QStringLiteral(R"(["epoch","SID","%1","%2","1","{\"activate\":{}}"])").arg(epoch, owner)));
    // The epoch moved the conversation from paused to capturing in the journal.
    EXPECT_FALSE(voiceRequest(QStringLiteral("talk-epoch-") + LocalNotesStore::hash(QStringLiteral("activate"))).isEmpty());

    store->addTalkTextTurn(sid, QStringLiteral("t2"), QStringLiteral("hi"), QStringLiteral("typed"));
    EXPECT_EQ(talkRequest(QStringLiteral("typed")), digestOf(QStringLiteral(R"(["typedTurn","SID","t2","hi"])")));
    // The typed turn leaves a second record in the journal. Its event ID is a prefix plus the hash
    // of the talk event ID, so it can be worked out again from "typed" alone.
    EXPECT_FALSE(voiceRequest(QStringLiteral("talk-transcript-") + LocalNotesStore::hash(QStringLiteral("typed"))).isEmpty());
    store->reserveTalkAssistantTurn(sid, QStringLiteral("a3"), QStringLiteral("assistant"));
    EXPECT_EQ(talkRequest(QStringLiteral("assistant")), digestOf(QStringLiteral(R"(["reserveAssistant","SID","a3"])")));
    // Revision 1 here belongs to the turn just reserved, not to the session, which is far past 1
    // by now.
    store->applyTalkTurnEvent(sid, QStringLiteral("a3"), QStringLiteral("cancel"), 1,
                              VoiceTalkTurnChange::cancel(QStringLiteral("stop")));
    EXPECT_EQ(talkRequest(QStringLiteral("cancel")),
              digestOf(QStringLiteral(R"(["turn","SID","a3","1","{\"cancel\":{\"reason\":\"stop\"}}"])")));

    const VoiceOrganizationProposal proposal(
        {VoiceNoteOperation::create(QStringLiteral("c1"), QStringLiteral("N"), QStringLiteral("B"), {})});
    const VoiceOrganizationReceipt receipt = applyBatch(QStringLiteral("b1"), proposal.operations);
    // The object keys stand in alphabetical order, the order in which QJsonObject writes them.
    // Both placeholders are filled by a single arg call, so a percent sign inside the proposal
    // text would not be taken for a placeholder. The reviewed flag is not in the text, so it does
    // not affect the digest.
    EXPECT_EQ(scalar("SELECT request FROM voice_organization_batches WHERE batch_id='b1'"),
              digestOf(QStringLiteral(R"({"instructionRevision":"%1","proposal":%2,"sessionID":"SID","sourceItemIDs":["u0"]})")
                           .arg(instructions.id, LocalNotesStore::voiceJSON(proposal.toJson()))));
    ASSERT_EQ(receipt.changes.size(), 1u);
    // The ID of a created note is derived from session, batch and operation IDs. Applying the same
    // batch again therefore leads to the same note ID, while another batch may reuse the operation
    // ID "c1" without a clash.
    EXPECT_EQ(receipt.changes[0].noteID, QStringLiteral("local-voice-batch-") + digestOf(QStringLiteral(R"(["SID","b1","c1"])")));

    const VoiceInstructionRevision saved = store->saveVoiceInstructions(
        instructions.id, QStringLiteral("save"), QStringLiteral("Be brief."), VoiceAutomationPolicy::review);
    EXPECT_EQ(saved.revision, instructions.revision + 1);
    // This text names no session, so it is hashed directly without digestOf. The event ID "save"
    // is the key of the row and does not appear in the hashed content; the base revision, body and
    // policy do.
    EXPECT_EQ(scalar("SELECT request FROM voice_instruction_events WHERE id='save'"),
              LocalNotesStore::hash(
                  QStringLiteral(R"({"automation":"review","baseID":"%1","body":"Be brief."})").arg(instructions.id)));
}

} // namespace
} // namespace vellora::test
