/*
 * Runs organization jobs through a LocalOrganizationWorker on the fixture's library, with a
 * scripted generator and a recording guard. A test queues a job, runs the worker, then reads back
 * the job, the target note and the organizer log. Shared fixture fields steer and observe the run:
 * generated counts calls of the fixture's generators, released lets a blocking one answer,
 * duringGeneration runs a step in the middle of a generation, and guardRefusal makes the guard
 * refuse.
 */
#include "WorkerTestSupport.h"
#include "HeldLibrary.h"

#include "VelloraProduct/Models/Organization/LocalOrganizationWorkerError.h"
#include "VelloraSessionCore/VoiceOrganizationJobError.h"

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

using Status = VoiceOrganizationJobStatus;

// Adds shortcuts for running a job to its end and for reading the log; the state itself stays in
// WorkerFixture.
class OrganizerWorkerTest : public WorkerFixture {
protected:
    // The result is empty when the worker could not claim the job; failures arrive as exceptions.
    std::optional<VoiceOrganizationJob> runJob(LocalOrganizationWorker& worker, const QString& id = u"job-1"_s) {
        return runTask(worker.run(id));
    }
    // Returns a copy of the expected error so that the caller can compare it. An exception of
    // another type passes through and fails the test by itself.
    template <typename E>
    E runFailing(LocalOrganizationWorker& worker, const QString& id = u"job-1"_s) {
        try {
            runTask(worker.run(id));
        } catch (const E& error) {
            return error;
        }
        // The failure is recorded first; the throw then leaves the function, which has no E to
        // return.
        ADD_FAILURE() << "run did not throw the expected error";
        throw std::runtime_error("no error");
    }
    QStringList organizerLines() const { return log.sink->texts(DiagnosticCategory::organizer); }
    // Builds the form in which the log shows an identity: the first 12 characters of the store's
    // hash between "<hash:" and ">".
    static QString hashOf(const QString& text) { return u"<hash:"_s + LocalNotesStore::hash(text).left(12) + u">"_s; }
};

TEST_F(OrganizerWorkerTest, AnAutomaticJobIsAppliedAndLoggedWithHashedIdentity) {
    enqueue();
    // Taken before the run, because applying the reply raises the target's revision and a context
    // read later would describe a different note.
    const QString input = library().organizationContext(session.id, 1, {itemID(0)}, {target.id}).modelInput();
    LocalOrganizationWorker worker(library(), answering(appendReply()), recordingGuard());
    const auto done = runJob(worker);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->status, Status::committed);
    EXPECT_EQ(stored(target.id).revision, target.revision + 1);
    ASSERT_EQ(guarded.size(), 1u);
    EXPECT_EQ(guarded[0], QSet<QString>{target.id});
    EXPECT_FALSE(worker.activeJobID());
    EXPECT_EQ(lastInput, input);

    const QStringList lines = organizerLines();
    // Must be an assertion, since a shorter list would be indexed out of range below.
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0],
              u"Organizer job claimed: job="_s + hashOf(u"job-1"_s) + u" sources=1 candidateNotes=1 automation=automatic"_s);
    // The elapsed time varies between runs, so only the text on either side of it is compared.
    EXPECT_TRUE(lines[1].startsWith(u"Organizer proposed 1 operation(s) after "_s)) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(u" ms: job="_s + hashOf(u"job-1"_s)));
    for (const QString& line : lines) EXPECT_FALSE(line.contains(u"job-1"_s));
}

TEST_F(OrganizerWorkerTest, ASecondRunWhileOneRunsIsBusyAndTheFirstCompletes) {
    enqueue();
    enqueue(u"job-2"_s);
    LocalOrganizationWorker worker(library(), blocking(appendReply()), recordingGuard());
    auto first = worker.run(u"job-1"_s);
    // Waiting for the generator to be entered makes sure the first job holds the worker before the
    // second run is tried.
    ASSERT_TRUE(waitUntil([&] { return generated == 1; }));
    EXPECT_EQ(runFailing<LocalOrganizationWorkerError>(worker, u"job-2"_s), LocalOrganizationWorkerError::busy());
    EXPECT_EQ(worker.activeJobID(), u"job-1"_s);
    // The first task can finish only after this, so it has to come before runTask.
    released = true;
    const auto done = runTask(std::move(first));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->status, Status::committed);
    // The busy refusal comes before any claim, so the second job is still free to be run later.
    EXPECT_EQ(job(u"job-2"_s).status, Status::pending);
}

// The claim and the completion wait for a library another program holds on
// a worker: the window keeps turning, and the job is applied once it is free.
struct HeldStepCase : NamedCase {
    bool atCompletion; // else from before the claim
};
// The fixture's helpers and the parameter are combined here, so both cases share one test body.
class JobWhileHeld : public OrganizerWorkerTest, public ::testing::WithParamInterface<HeldStepCase> {};

TEST_P(JobWhileHeld, keepsTheWindowTurningAndCompletesOnceTheLibraryIsFree) {
    enqueue();
    LocalOrganizationWorker worker(library(), blocking(appendReply()), recordingGuard());
    HeldLibrary other(libraryFolder());
    bool held = false;
    if (GetParam().atCompletion) {
        // By the time the generator runs, the claim is already written, so holding the library
        // from here leaves the completion as the step that must wait.
        duringGeneration = [&] { held = other.hold(20); };
    } else {
        held = other.hold(20);
    }
    // Set before the run, so the blocking generator answers without a further signal and the held
    // library is the only thing to wait for.
    released = true;
    const auto done = runJob(worker);
    // Checked after the run, because in the completion case the flag is set only during
    // generation.
    EXPECT_TRUE(held);
    EXPECT_GE(other.turns(), 20);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->status, Status::committed);
    EXPECT_EQ(stored(target.id).revision, target.revision + 1);
}

INSTANTIATE_TEST_SUITE_P(Steps, JobWhileHeld,
                         ::testing::Values(HeldStepCase{{"claim"}, false}, HeldStepCase{{"completion"}, true}), caseName);

TEST_F(OrganizerWorkerTest, AJobLeasedElsewhereIsNotClaimedUntilItsLeaseEnds) {
    enqueue();
    // This claim goes straight to the library and counts as attempt 1, standing in for another
    // owner with a lease of 60.
    ASSERT_TRUE(library().claimOrganizationJob(u"job-1"_s, 60));
    LocalOrganizationWorker worker(library(), answering(appendReply()), recordingGuard());
    EXPECT_FALSE(runJob(worker));
    EXPECT_TRUE(
        log.sink->contains(DiagnosticCategory::organizer,
                           u"Organizer job not claimed (owned elsewhere or no longer queued): job="_s + hashOf(u"job-1"_s)));
    // A refused claim must not use up an attempt, and the generator must not be asked for a job
    // the worker does not own.
    EXPECT_EQ(job().attempt, 1);
    EXPECT_EQ(generated, 0);

    // Ageing by 120 moves a lease of 60 past its end, so the next claim succeeds as attempt 2.
    ageLease(u"job-1"_s, 120);
    const auto done = runJob(worker);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->attempt, 2);
    EXPECT_EQ(done->status, Status::committed);
}

struct FailureCase : NamedCase {
    // What goes wrong, given the fixture; returns the reply to generate.
    std::function<QString(WorkerFixture&)> arrange;
    // The exact text expected in the job's failure field.
    QString reason;
    // False where the job fails before generation, which shows that no model call was spent on it.
    bool generatorCalled;
};

// One body covers failures before, during and after decoding, because all of them must end in the
// same recorded state.
class WorkerFailures : public OrganizerWorkerTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WorkerFailures, FailTheJobWithTheirReason) {
    enqueue();
    // Runs after enqueue, so an edit made by the case counts as a change to a job that is already
    // queued.
    const QString reply = GetParam().arrange(*this);
    LocalOrganizationWorker worker(library(), answering(reply), recordingGuard());
    // The error reaches the caller and is also stored on the job; the lines below check the stored
    // side.
    EXPECT_THROW(runJob(worker), std::exception);
    const VoiceOrganizationJob failed = job();
    EXPECT_EQ(failed.status, Status::failed);
    EXPECT_EQ(failed.failure, GetParam().reason);
    EXPECT_EQ(generated > 0, GetParam().generatorCalled);
    EXPECT_FALSE(worker.activeJobID());
    EXPECT_TRUE(log.sink->contains(DiagnosticCategory::organizer, u"Organizer job failed after "_s));
}

// The decoder holds the reply to the bounds the store would check.
const QString noChangeSentence = u"A no-change result needs a bounded explanation."_s;

// The cases are built before any fixture exists, which is why each receives it as an argument. A
// reason of only whitespace counts as blank, and 2049 letters of one byte each are one byte over
// the limit.
INSTANTIATE_TEST_SUITE_P(
    Failures, WorkerFailures,
    ::testing::Values(FailureCase{{"noteEditedAfterQueueing"},
                                  [](WorkerFixture& f) {
                                      f.library().update(f.target.id,
                                                         notes::NoteInput(std::nullopt, std::nullopt, u"eggs, bread"_s,
                                                                          std::nullopt, std::nullopt, f.target.revision),
                                                         std::nullopt);
                                      // This reply goes unused, as the changed note stops the job
                                      // before the generator is asked.
                                      return f.appendReply();
                                  },
                                  u"A note changed after this job was queued. Refresh its context before organizing again."_s,
                                  false},
                      FailureCase{{"blankNoChangeReason"},
                                  [](WorkerFixture&) { return WorkerFixture::noChangeReply(u" \n\t"_s); },
                                  noChangeSentence,
                                  true},
                      FailureCase{{"noChangeReasonOf2049Bytes"},
                                  [](WorkerFixture&) { return WorkerFixture::noChangeReply(QString(2049, u'a')); },
                                  noChangeSentence,
                                  true},
                      FailureCase{{"guardRefuses"},
                                  [](WorkerFixture& f) {
                                      // The guard is asked only after the reply has been
                                      // generated, so this case still expects a generator call.
                                      f.guardRefusal =
                                          u"Save or copy your draft in the affected note before applying these changes."_s;
                                      return f.appendReply();
                                  },
                                  u"Save or copy your draft in the affected note before applying these changes."_s,
                                  true},
                      FailureCase{{"replyNotAnObject"},
                                  [](WorkerFixture&) { return u"[1]"_s; },
                                  u"The organizer response must be a JSON object."_s,
                                  true}),
    caseName);

TEST_F(OrganizerWorkerTest, AContextChangeThrowsItsOwnErrorWithoutAskingTheGenerator) {
    enqueue();
    library().update(target.id,
                     notes::NoteInput(std::nullopt, u"Shopping"_s, std::nullopt, std::nullopt, std::nullopt, target.revision),
                     std::nullopt);
    LocalOrganizationWorker worker(library(), answering(appendReply()), recordingGuard());
    // The typed error is compared here, where the table above checks only the stored text.
    EXPECT_EQ(runFailing<LocalOrganizationWorkerError>(worker), LocalOrganizationWorkerError::contextChanged());
    EXPECT_EQ(generated, 0);
    // The worker's own errors are described in the failure line.
    EXPECT_TRUE(log.sink->contains(DiagnosticCategory::organizer, u"Organizer job failed after "_s));
    bool described = false;
    for (const QString& line : organizerLines()) described |= line.contains(u"A note changed after this job was queued"_s);
    EXPECT_TRUE(described);
}

// The accepted side of the bound: 2048 one-byte letters pass where 2049 fail.
TEST_F(OrganizerWorkerTest, AReasonOfExactly2048BytesClosesTheJobWithoutChanges) {
    enqueue();
    LocalOrganizationWorker worker(library(), answering(noChangeReply(QString(2048, u'a'))), recordingGuard());
    const auto done = runJob(worker);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->status, Status::noChange);
    ASSERT_EQ(guarded.size(), 1u);
    // The guard is asked even when nothing changes, with an empty set of notes.
    EXPECT_TRUE(guarded[0].isEmpty());
    EXPECT_TRUE(log.sink->contains(DiagnosticCategory::organizer, u"Organizer decided no note change after "_s));
}

TEST_F(OrganizerWorkerTest, GeneratorErrorsGiveAShortReason) {
    struct Row {
        QString description;
        QString reason;
    };
    // The emoji takes two UTF-16 units, so 799 letters plus the emoji are 800 characters but 801
    // units. The expected reason keeps the whole emoji and drops "tail", so the cut counts
    // characters and does not split the pair.
    const QString longText = QString(799, u'x') + u"\U0001F600tail"_s;
    const std::vector<Row> rows{{QString(), u"The local organizer could not complete this job."_s},
                                {longText, QString(799, u'x') + u"\U0001F600"_s}};
    int n = 0;
    for (const Row& row : rows) {
        // Each row needs its own job, because the previous one has already failed.
        const QString id = u"job-e%1"_s.arg(++n);
        enqueue(id);
        LocalOrganizationWorker worker(
            library(),
            [&](QString, QString, std::stop_token) -> QCoro::Task<QString> {
                throw Error(row.description);
                // Not reached, but a co_return makes the lambda a coroutine, so the error is
                // carried by the task and not thrown by the call itself.
                co_return QString();
            },
            recordingGuard());
        EXPECT_THROW(runJob(worker, id), Error);
        EXPECT_EQ(job(id).failure, row.reason);
    }
}

TEST_F(OrganizerWorkerTest, CancellingTheCallerHandsTheJobBack) {
    enqueue();
    LocalOrganizationWorker worker(library(), blocking(appendReply()), recordingGuard());
    std::stop_source caller;
    auto running = worker.run(u"job-1"_s, caller.get_token());
    ASSERT_TRUE(waitUntil([&] { return generated == 1; }));
    caller.request_stop();
    // The stop is requested before the generator is let go, so its valid reply arrives at a
    // cancelled run and must not be applied.
    released = true;
    EXPECT_THROW(runTask(std::move(running)), CancelledError);
    const VoiceOrganizationJob back = job();
    EXPECT_EQ(back.status, Status::pending);
    // Handing the job back clears the attempt token but keeps the count, so a later claim would be
    // attempt 2.
    EXPECT_EQ(back.attempt, 1);
    EXPECT_FALSE(back.attemptToken);
    EXPECT_FALSE(worker.activeJobID());
    EXPECT_EQ(stored(target.id).revision, target.revision);
    bool logged = false;
    for (const QString& line : organizerLines())
        logged |= line.startsWith(u"Organizer job released after cancellation: job="_s + hashOf(u"job-1"_s) + u" ms="_s);
    EXPECT_TRUE(logged);
    // An already cancelled caller claims nothing.
    caller = std::stop_source();
    caller.request_stop();
    EXPECT_THROW(runTask(worker.run(u"job-1"_s, caller.get_token())), CancelledError);
    // Still 1, which shows that the cancelled call did not claim the pending job.
    EXPECT_EQ(job().attempt, 1);
}

TEST_F(OrganizerWorkerTest, InterruptReturnsOnceTheJobHasEnded) {
    // This test does not set released, so the generator has to end through the stop request alone.
    LocalOrganizationWorker worker(library(), blocking(appendReply(), true), recordingGuard());
    runTask(worker.interrupt()); // nothing runs
    enqueue();
    auto running = worker.run(u"job-1"_s);
    ASSERT_TRUE(waitUntil([&] { return generated == 1; }));
    runTask(worker.interrupt());
    // Checked before the run's own task is awaited: interrupt must itself wait until the job is
    // handed back.
    EXPECT_FALSE(worker.activeJobID());
    EXPECT_EQ(job().status, Status::pending);
    EXPECT_THROW(runTask(std::move(running)), CancelledError);
}

TEST_F(OrganizerWorkerTest, ReleasingTheWorkerCancelsNothing) {
    enqueue();
    auto worker = std::make_unique<LocalOrganizationWorker>(library(), blocking(appendReply()), recordingGuard());
    auto running = worker->run(u"job-1"_s);
    ASSERT_TRUE(waitUntil([&] { return generated == 1; }));
    // The run is suspended in the generator here and must go on without the worker object, so it
    // cannot depend on the worker's members.
    worker.reset();
    released = true;
    const auto done = runTask(std::move(running));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->status, Status::committed);
    EXPECT_EQ(stored(target.id).revision, target.revision + 1);
}

TEST_F(OrganizerWorkerTest, AGenerationThatOutlastsTheLeaseIsStale) {
    enqueue();
    // Expires the lease while the generator is working, so the claim is valid at the start and
    // stale at completion.
    duringGeneration = [this] { ageLease(u"job-1"_s, 130); };
    released = true;
    LocalOrganizationWorker worker(library(), blocking(appendReply()), recordingGuard());
    EXPECT_EQ(runFailing<VoiceOrganizationJobError>(worker).description(),
              u"This organization attempt expired or was replaced. Its result was not applied."_s);
    // The failure record was refused too: the job waits for a new claim.
    EXPECT_EQ(job().status, Status::running);
    EXPECT_EQ(stored(target.id).revision, target.revision);
}

TEST_F(OrganizerWorkerTest, ReviewKeepsTheProposalUntilApproved) {
    VoiceOrganizationModel& org = organization();
    runTask(org.readInstructions());
    // The policy is saved before the session and the job are made, so that the job is queued under
    // review.
    org.setAutomation(VoiceAutomationPolicy::review);
    runTask(org.saveInstructions());
    session = conversation();
    enqueue();
    LocalOrganizationWorker worker(library(), answering(appendReply()), recordingGuard());
    const auto waiting = runJob(worker);
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->status, Status::review);
    ASSERT_EQ(guarded.size(), 1u);
    // Storing a proposal touches no note, so the guard sees an empty set; the target is named only
    // on approval.
    EXPECT_TRUE(guarded[0].isEmpty());
    EXPECT_EQ(stored(target.id).revision, target.revision);

    guardRefusal = u"Wait for the current library request to finish, then retry."_s;
    EXPECT_THROW(runTask(worker.approve(u"job-1"_s)), VoiceOrganizationError);
    // A refused approval leaves the proposal in place, so the same job can be approved once the
    // refusal is lifted.
    EXPECT_EQ(job().status, Status::review);
    guardRefusal.reset();
    const VoiceOrganizationJob approved = runTask(worker.approve(u"job-1"_s));
    EXPECT_EQ(approved.status, Status::committed);
    EXPECT_EQ(guarded.back(), QSet<QString>{target.id});
    EXPECT_EQ(stored(target.id).revision, target.revision + 1);
    // Once it has a receipt the guard is not asked again.
    const size_t asked = guarded.size();
    // Approving again returns the committed job and does not raise an error.
    EXPECT_EQ(runTask(worker.approve(u"job-1"_s)).status, Status::committed);
    EXPECT_EQ(guarded.size(), asked);
}

TEST_F(OrganizerWorkerTest, AWorkerOfTheNotesModelUsesItsEditGuard) {
    enqueue();
    // No guard is passed, so the refusal below has to come from the notes model, which is marked
    // busy before the run.
    LocalOrganizationWorker worker(model->voiceContext(), answering(appendReply()));
    model->setBusy(true);
    EXPECT_EQ(runFailing<VoiceOrganizationError>(worker).description(),
              u"Wait for the current library request to finish, then retry."_s);
    EXPECT_EQ(job().failure, u"Wait for the current library request to finish, then retry."_s);
}

} // namespace
