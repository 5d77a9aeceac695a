/*
 * Takes organization jobs through their states. Enqueueing stores a pending job with a saved copy
 * of the notes and source turns; claiming makes it running and hands out a token with a
 * time-limited lease; the holder of that token then completes, fails or releases it. Completion
 * commits a batch at once under automatic instructions, or waits in review until it is approved.
 * Repeating a call with the same content returns the stored job, while an old token, other content
 * or a wrong state is refused with a particular error kind, and those kinds are what the tests
 * tell apart.
 */
#include "OrganizationTestSupport.h"

#include "VelloraSessionCore/VoiceOrganizationJob.h"
#include "VelloraSessionCore/VoiceOrganizationJobError.h"

namespace vellora::test {
namespace {

// Adds one note, target, to the conversation fixture, and builders for requests and proposals
// about it. Tests that compare revisions rely on target being at revision 1 after set-up.
class OrganizationJobsTest : public ConversationTest {
protected:
    void SetUp() override {
        // Has to run first: creating the note needs the store that the base fixture provides.
        ConversationTest::SetUp();
        target = note(QStringLiteral("t"), QStringLiteral("Groceries"), {QStringLiteral("home")});
    }
    // Copies target as it is at the moment of the call. If a test changes the stored note, the
    // request keeps the older revision unless target is read again first, which is how a stale
    // request is made.
    VoiceOrganizationJobRequest request(const QString& id, QStringList sources = {QStringLiteral("u0")}) {
        VoiceOrganizationJobRequest r;
        r.jobID = id;
        r.sessionID = session.id;
        r.instructionRevision = instructions.id;
        r.sourceItemIDs = sources;
        r.throughSequence = 1;
        r.notes = {VoiceOrganizationReadNote{target.id, target.revision, target.title, target.bodyMarkdown, target.labels}};
        return r;
    }
    VoiceOrganizationJobError jobError(const std::function<void()>& body) { return expectThrow<VoiceOrganizationJobError>(body); }
    // The operation id and the revision are fixed, so two proposals with different text differ in
    // nothing else. That suits the checks on repeated and altered completions.
    VoiceOrganizationProposal appendProposal(const QString& text = QStringLiteral("milk")) {
        return VoiceOrganizationProposal({VoiceNoteOperation::append(QStringLiteral("o1"), target.id, 1, text)});
    }
    // The default of 60 seconds lies well inside the permitted 1 to 300; a test that wants the
    // lease to run out passes a short one.
    VoiceOrganizationJobLease claim(const QString& id, double seconds = 60) {
        auto lease = store->claimOrganizationJob(id, seconds);
        EXPECT_TRUE(lease);
        return *lease;
    }

    notes::Note target;
};

using Status = VoiceOrganizationJobStatus;
using Kind = VoiceOrganizationJobError::Kind;

TEST_F(OrganizationJobsTest, enqueueStoresAPendingJobAndReplaysTheSameRequest) {
    const VoiceOrganizationJob job = store->enqueueOrganizationJob(request(QStringLiteral("j1")), {});
    EXPECT_EQ(job.status, Status::pending);
    EXPECT_EQ(job.attempt, 0);
    // The batch id is a hash over a JSON array of session id and job id, with no random part and
    // no attempt number. Each attempt at a job therefore aims at the same batch.
    EXPECT_EQ(job.batchID,
              QStringLiteral("organization-job-") + LocalNotesStore::hash(QStringLiteral("[\"%1\",\"j1\"]").arg(session.id)));
    ASSERT_EQ(job.sourceItems.size(), 1u);
    // The job holds the text of the source turn, not just its id.
    EXPECT_EQ(job.sourceItems[0].text, QStringLiteral("Put milk on the list"));

    const VoiceOrganizationJobLease lease = claim(QStringLiteral("j1"));
    // Changes the conversation between the two requests, so the replay below would meet a
    // different session if it were checked anew.
    apply(VoiceSessionChange::capture(VoiceCaptureState::cancelled));
    // The same request answers with the job as it is now, without new checks.
    const VoiceOrganizationJob replay = store->enqueueOrganizationJob(request(QStringLiteral("j1")), {});
    EXPECT_EQ(replay.status, Status::running);
    // The replay must not disturb the running attempt, so its token is still the one the claim
    // returned.
    EXPECT_EQ(replay.attemptToken, lease.attemptToken);

    VoiceOrganizationJobRequest changed = request(QStringLiteral("j1"));
    // A label in the saved copy of the note is enough to make it another request, even with the
    // same job id and revision.
    changed.notes[0].labels = QStringList{QStringLiteral("other")};
    EXPECT_EQ(expectThrow<VoiceOrganizationError>([&] { store->enqueueOrganizationJob(changed, {}); }).kind(),
              VoiceOrganizationError::Kind::reusedIdentity);
}

TEST_F(OrganizationJobsTest, enqueueChecksTheConversationAndTheReadNotes) {
    VoiceOrganizationJobRequest beyond = request(QStringLiteral("j"));
    // The boundary is one past what request() uses, and the saved conversation does not reach that
    // far.
    beyond.throughSequence = 2;
    EXPECT_EQ(jobError([&] { store->enqueueOrganizationJob(beyond, {}); }).description(),
              QStringLiteral("The saved conversation is incomplete at this organization boundary."));
    // "a1" is found but does not count as a user turn, while "zz" is not found; the two cases have
    // separate messages.
    EXPECT_EQ(
        jobError([&] { store->enqueueOrganizationJob(request(QStringLiteral("j"), {QStringLiteral("a1")}), {}); }).description(),
        QStringLiteral("Organization requires at least one nonblank user source turn."));
    EXPECT_EQ(
        jobError([&] { store->enqueueOrganizationJob(request(QStringLiteral("j"), {QStringLiteral("zz")}), {}); }).description(),
        QStringLiteral("A source turn is missing from this conversation."));

    notes::NoteInput pin;
    pin.baseRevision = 1;
    // The normalized title is canonically the same text, so comparing the text would show no
    // difference. The conflict has to come from the revision.
    pin.title = target.title.normalized(QString::NormalizationForm_D);
    // Built before the update, so it carries revision 1 while the stored note moves on.
    VoiceOrganizationJobRequest stale = request(QStringLiteral("j"));
    store->update(target.id, pin, std::nullopt);
    EXPECT_EQ(expectThrow<VoiceOrganizationError>([&] { store->enqueueOrganizationJob(stale, {}); }).kind(),
              VoiceOrganizationError::Kind::conflict);
    EXPECT_EQ(count("voice_organization_jobs"), 0);
}

TEST_F(OrganizationJobsTest, claimsFollowTheLease) {
    store->enqueueOrganizationJob(request(QStringLiteral("j")), {});
    const VoiceOrganizationJobLease first = claim(QStringLiteral("j"), 1);
    EXPECT_EQ(first.job.attempt, 1);
    // A job under a live lease yields an empty result rather than an error: being busy is an
    // ordinary answer for a worker.
    EXPECT_FALSE(store->claimOrganizationJob(QStringLiteral("j"), 60));
    clockAhead += 1050; // past the one-second lease
    // An expired lease needs no release. The job can be claimed directly, and that counts as
    // attempt 2 with a new token.
    const VoiceOrganizationJobLease second = claim(QStringLiteral("j"));
    EXPECT_EQ(second.job.attempt, 2);
    EXPECT_NE(second.attemptToken, first.attemptToken);
    // The first worker may still be running after its lease has passed to another. Its token must
    // no longer release or fail the job, or it would end the second worker's attempt.
    EXPECT_EQ(jobError([&] { store->releaseOrganizationJob(QStringLiteral("j"), first.attemptToken); }).kind(),
              Kind::staleAttempt);
    EXPECT_EQ(jobError([&] { store->failOrganizationJob(QStringLiteral("j"), first.attemptToken, QStringLiteral("x")); }).kind(),
              Kind::staleAttempt);

    const VoiceOrganizationJob released = store->releaseOrganizationJob(QStringLiteral("j"), second.attemptToken);
    // Releasing gives the job back and clears the token but keeps the number of attempts made.
    EXPECT_EQ(released.status, Status::pending);
    EXPECT_FALSE(released.attemptToken);
    EXPECT_EQ(released.attempt, 2);

    // The first two values lie just outside the range. NaN compares false with everything, so a
    // check of the form "below 1 or above 300" would let it through. The job is pending here, so
    // the duration is the one reason to refuse.
    for (double seconds : {0.999, 300.001, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_EQ(jobError([&] { store->claimOrganizationJob(QStringLiteral("j"), seconds); }).description(),
                  QStringLiteral("An organization lease must last 1\u2013300 seconds."));
    }
}

TEST_F(OrganizationJobsTest, failRetryAndCancel) {
    store->enqueueOrganizationJob(request(QStringLiteral("j")), {});
    const VoiceOrganizationJobLease lease = claim(QStringLiteral("j"));
    // One "x" and 4095 spaces: exactly 4096 bytes and not blank. The equality below also shows
    // that the trailing spaces are kept.
    const QString reason = QString(4096, QLatin1Char(' ')).replace(0, 1, QStringLiteral("x"));
    const VoiceOrganizationJob failed = store->failOrganizationJob(QStringLiteral("j"), lease.attemptToken, reason);
    EXPECT_EQ(failed.status, Status::failed);
    EXPECT_EQ(failed.failure, reason);
    // A worker that missed the answer may report the same failure again and gets the same job.
    // Another reason under the same token is refused as stale.
    EXPECT_EQ(store->failOrganizationJob(QStringLiteral("j"), lease.attemptToken, reason), failed);
    EXPECT_EQ(jobError([&] { store->failOrganizationJob(QStringLiteral("j"), lease.attemptToken, QStringLiteral("y")); }).kind(),
              Kind::staleAttempt);
    EXPECT_EQ(jobError([&] {
                  // One byte over the limit. The job has already failed, so the explanation is
                  // checked before the state of the attempt.
                  store->failOrganizationJob(QStringLiteral("j"), lease.attemptToken, reason + QLatin1Char('x'));
              }).description(),
              QStringLiteral("An organization failure needs a nonempty explanation within 4 KiB."));

    const VoiceOrganizationJob retried = store->retryOrganizationJob(QStringLiteral("j"));
    EXPECT_EQ(retried.status, Status::pending);
    // A retry does not start the count again; the next claim is attempt 2.
    EXPECT_EQ(retried.attempt, 1);
    EXPECT_EQ(claim(QStringLiteral("j")).job.attempt, 2);
    // Cancelling works on a running job and may be repeated. A cancelled job cannot be retried,
    // unlike a failed one.
    EXPECT_EQ(store->cancelOrganizationJob(QStringLiteral("j")).status, Status::cancelled);
    EXPECT_EQ(jobError([&] { store->retryOrganizationJob(QStringLiteral("j")); }).kind(), Kind::notRetryable);
    EXPECT_EQ(store->cancelOrganizationJob(QStringLiteral("j")).status, Status::cancelled);
}

TEST_F(OrganizationJobsTest, replacingCancelsEarlierJobsOfTheSameConversation) {
    store->enqueueOrganizationJob(request(QStringLiteral("old")), {});
    const VoiceOrganizationJobLease lease = claim(QStringLiteral("old"));
    // The old job is running under a live lease when it is replaced, so replacing does not wait
    // for its worker.
    const VoiceOrganizationJob fresh = store->enqueueOrganizationJob(request(QStringLiteral("new")), {QStringLiteral("old")});
    EXPECT_EQ(fresh.status, Status::pending);
    const VoiceOrganizationJob old = store->organizationJob(QStringLiteral("old"));
    EXPECT_EQ(old.status, Status::cancelled);
    EXPECT_FALSE(old.attemptToken);
    // The worker learns of the replacement on its next call. The kind is cancelled rather than
    // staleAttempt, so it can tell this from having lost its lease.
    EXPECT_EQ(jobError([&] { store->releaseOrganizationJob(QStringLiteral("old"), lease.attemptToken); }).kind(),
              Kind::cancelled);

    // A replaced set is part of the request: another set under the same id is refused.
    EXPECT_EQ(
        expectThrow<VoiceOrganizationError>([&] { store->enqueueOrganizationJob(request(QStringLiteral("new")), {}); }).kind(),
        VoiceOrganizationError::Kind::reusedIdentity);
    // "old" is already cancelled by the first replacement, so it cannot be replaced a second time.
    EXPECT_EQ(
        jobError([&] { store->enqueueOrganizationJob(request(QStringLiteral("x")), {QStringLiteral("old")}); }).description(),
        QStringLiteral("An earlier organization job changed or its source is missing. Refresh before replacing it."));
    // A job may not name itself among the jobs it replaces; the message is shared with the limit
    // on their number.
    EXPECT_EQ(jobError([&] { store->enqueueOrganizationJob(request(QStringLiteral("x")), {QStringLiteral("x")}); }).description(),
              QStringLiteral("Choose at most 100 distinct earlier jobs to replace."));
}

TEST_F(OrganizationJobsTest, pagingListsNewestFirstWithFilters) {
    store->enqueueOrganizationJob(request(QStringLiteral("a")), {});
    store->enqueueOrganizationJob(request(QStringLiteral("b")), {});
    store->enqueueOrganizationJob(request(QStringLiteral("c")), {});
    store->cancelOrganizationJob(QStringLiteral("b"));
    // The sequence bound is exclusive, so the largest value starts at the newest job.
    const qint64 first = std::numeric_limits<qint64>::max();
    auto page = store->organizationJobs(std::nullopt, std::nullopt, first, 2);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].id(), QStringLiteral("c"));
    // Passing the sequence of the last row, "b", continues after it: "b" is not repeated and "a"
    // is all that remains.
    page = store->organizationJobs(session.id, std::nullopt, page[1].sequence, 100);
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].id(), QStringLiteral("a"));
    // Naming a status twice does not list its jobs twice. "b" is cancelled, which leaves "a" and
    // "c".
    page = store->organizationJobs(std::nullopt, std::vector<Status>{Status::pending, Status::pending}, first, 100);
    EXPECT_EQ(page.size(), 2u);
    // One bad value each: a bound of 0, a limit of 0, and a limit one above the accepted 100.
    for (auto [before, limit] : {std::pair<qint64, qint64>{0, 1}, {first, 0}, {first, 101}}) {
        EXPECT_EQ(jobError([&] { store->organizationJobs(std::nullopt, std::nullopt, before, limit); }).kind(), Kind::invalid);
    }
    // An empty list of statuses is an error, not another way of asking for all of them; that is
    // what the missing filter means.
    EXPECT_EQ(jobError([&] { store->organizationJobs(std::nullopt, std::vector<Status>{}, first, 10); }).kind(), Kind::invalid);
}

TEST_F(OrganizationJobsTest, completionUnderAutomaticInstructionsAppliesTheBatch) {
    store->enqueueOrganizationJob(request(QStringLiteral("j")), {});
    const VoiceOrganizationJobLease lease = claim(QStringLiteral("j"));
    const VoiceOrganizationJob done = store->completeOrganizationJob(QStringLiteral("j"), lease.attemptToken, appendProposal());
    EXPECT_EQ(done.status, Status::committed);
    ASSERT_TRUE(done.receipt);
    EXPECT_EQ(done.receipt->changes.size(), 1u);
    EXPECT_FALSE(done.leaseExpiresAt);
    EXPECT_EQ(stored(target.id).bodyMarkdown, QStringLiteral("Groceries\n\nmilk"));
    // The note already has the appended text at this point. Equality with the first result,
    // receipt included, shows that the call was answered from the stored job.
    EXPECT_EQ(store->completeOrganizationJob(QStringLiteral("j"), lease.attemptToken, appendProposal()), done);
    // The right token with another text is refused for its content; below, the right content with
    // another token is refused for the attempt.
    EXPECT_EQ(expectThrow<VoiceOrganizationError>([&] {
                  store->completeOrganizationJob(QStringLiteral("j"), lease.attemptToken, appendProposal(QStringLiteral("eggs")));
              }).kind(),
              VoiceOrganizationError::Kind::reusedIdentity);
    EXPECT_EQ(
        jobError([&] { store->completeOrganizationJob(QStringLiteral("j"), QStringLiteral("other"), appendProposal()); }).kind(),
        Kind::staleAttempt);
    // Approving a job that is already committed is accepted and returns it as it stands.
    EXPECT_EQ(store->approveOrganizationJob(QStringLiteral("j")), done);
}

TEST_F(OrganizationJobsTest, completionOutsideTheReadContextIsRefused) {
    store->enqueueOrganizationJob(request(QStringLiteral("j")), {});
    const VoiceOrganizationJobLease lease = claim(QStringLiteral("j"));
    const notes::Note unread = note(QStringLiteral("unread"), QStringLiteral("x"));
    // The first proposal names a note that exists, at its current revision, but that was not in
    // the request. The second names the right note at revision 4, while revision 1 was read.
    for (const VoiceOrganizationProposal& proposal :
         {VoiceOrganizationProposal({VoiceNoteOperation::append(QStringLiteral("o"), unread.id, 1, QStringLiteral("t"))}),
          VoiceOrganizationProposal({VoiceNoteOperation::append(QStringLiteral("o"), target.id, 4, QStringLiteral("t"))})}) {
        EXPECT_EQ(
            jobError([&] { store->completeOrganizationJob(QStringLiteral("j"), lease.attemptToken, proposal); }).description(),
            QStringLiteral("The organizer targeted a note or revision outside its saved read context. No changes were applied."));
    }
    // The refusal does not end the attempt, so the holder of the lease is still in charge of the
    // job.
    EXPECT_EQ(store->organizationJob(QStringLiteral("j")).status, Status::running);
}

TEST_F(OrganizationJobsTest, reviewWaitsForApprovalAndNoChangeSettlesEmpty) {
    useReviewPolicy();
    target = stored(target.id);
    store->enqueueOrganizationJob(request(QStringLiteral("p")), {});
    store->enqueueOrganizationJob(request(QStringLiteral("n")), {});
    // Two jobs of one conversation are leased at the same time; a lease belongs to a job, not to
    // the session.
    const VoiceOrganizationJobLease proposal = claim(QStringLiteral("p"));
    const VoiceOrganizationJobLease nothing = claim(QStringLiteral("n"));

    const VoiceOrganizationJob waiting =
        store->completeOrganizationJob(QStringLiteral("p"), proposal.attemptToken, appendProposal());
    // Under this policy a completion only stores the proposal: there is no receipt and no batch
    // row until the approval.
    EXPECT_EQ(waiting.status, Status::review);
    EXPECT_FALSE(waiting.receipt);
    EXPECT_EQ(count("voice_organization_batches"), 0);
    const VoiceOrganizationJob approved = store->approveOrganizationJob(QStringLiteral("p"));
    EXPECT_EQ(approved.status, Status::committed);
    // The approval itself counts as the explicit review that the policy asks for.
    EXPECT_EQ(scalar("SELECT json_extract(payload,'$.explicitlyReviewed') FROM voice_organization_batches"), QStringLiteral("1"));

    const VoiceOrganizationJob noChange =
        store->completeOrganizationJobNoChange(QStringLiteral("n"), nothing.attemptToken, QStringLiteral(" nothing new "));
    // Finding nothing to change also waits for approval here. The explanation is kept with its
    // outer spaces.
    EXPECT_EQ(noChange.status, Status::review);
    EXPECT_EQ(noChange.noChangeExplanation, QStringLiteral(" nothing new "));
    const VoiceOrganizationJob settled = store->approveOrganizationJob(QStringLiteral("n"));
    // Approval settles the job with a receipt that has no changes, and the batch count stays at 1
    // from the other job, so no batch row is written for it.
    EXPECT_EQ(settled.status, Status::noChange);
    ASSERT_TRUE(settled.receipt);
    EXPECT_TRUE(settled.receipt->changes.empty());
    EXPECT_EQ(count("voice_organization_batches"), 1);

    // 2049 bytes, one over the limit. The job is already settled, so the error about the
    // explanation shows that its size is checked first.
    EXPECT_EQ(jobError([&] {
                  store->completeOrganizationJobNoChange(QStringLiteral("n"), nothing.attemptToken,
                                                         QString(2049, QLatin1Char('a')));
              }).description(),
              QStringLiteral("A no-change decision needs a nonempty explanation within 2 KiB."));
}

// Each state has its own kind: a pending job is not reviewable yet, a cancelled one says so, and
// an unknown id is missing.
TEST_F(OrganizationJobsTest, approvalNeedsAJobInReview) {
    store->enqueueOrganizationJob(request(QStringLiteral("j")), {});
    EXPECT_EQ(jobError([&] { store->approveOrganizationJob(QStringLiteral("j")); }).kind(), Kind::notReviewable);
    store->cancelOrganizationJob(QStringLiteral("j"));
    EXPECT_EQ(jobError([&] { store->approveOrganizationJob(QStringLiteral("j")); }).kind(), Kind::cancelled);
    EXPECT_EQ(jobError([&] { store->approveOrganizationJob(QStringLiteral("none")); }).kind(), Kind::missing);
}

TEST_F(OrganizationJobsTest, anOversizedStoredPayloadIsRefusedUnread) {
    store->enqueueOrganizationJob(request(QStringLiteral("j")), {});
    // Adds 1048576 spaces after the payload. Trailing spaces leave the JSON valid, so a refusal
    // can come from the size but not from parsing.
    exec("UPDATE voice_organization_jobs SET payload = payload || printf('%.*c', 1048576, ' ')");
    EXPECT_EQ(jobError([&] { store->organizationJob(QStringLiteral("j")); }).description(),
              QStringLiteral("This organization job exceeds its supported storage bounds."));
}

} // namespace
} // namespace vellora::test
