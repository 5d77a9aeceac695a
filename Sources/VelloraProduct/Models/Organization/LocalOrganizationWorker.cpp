/*
 * Takes one queued organization job from claim to a stored outcome, with every library access on a
 * connection opened from the store's directory. run() starts the static procedure as a shared task
 * and waits for it, while interrupt() requests its stop and waits for the same task. Both work on
 * a shared state object that allows one run at a time and outlives the worker if need be. The
 * procedure claims a lease, checks the context, asks the generator and commits; a failure after
 * the claim is sorted into a release or a failure record. approve() stands apart from this and
 * applies a proposal already stored.
 */
#include "VelloraProduct/Models/Organization/LocalOrganizationWorker.h"

#include "VelloraDiagnostics/DiagnosticLog.h"
#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraProduct/Models/Organization/LocalOrganizationWorkerError.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Store/OwnConnection.h"
#include "VelloraSessionCore/VoiceOrganizationContext.h"
#include "VelloraSessionCore/VoiceOrganizationDecision.h"
#include "VelloraSessionCore/VoiceOrganizationJobError.h"
#include "VelloraSessionCore/VoiceOrganizationPrompt.h"
#include "VelloraSupport/CanonicalJson.h"
#include "VelloraSupport/Utf8.h"

#include <QElapsedTimer>
#include <QPointer>

namespace vellora {

namespace {

// The log is built on first use, and the language makes that initialization thread-safe.
const DiagnosticLog& organizerLog() {
    static const DiagnosticLog log{DiagnosticCategory::organizer};
    return log;
}

// The notes an applied proposal changes: those of append, replaceSection
// and setLabels; create names none.
QSet<QString> changedNotesOf(const std::optional<VoiceOrganizationProposal>& proposal) {
    QSet<QString> ids;
    if (!proposal) return ids;
    // A set holds each note once: an append and a setLabels on note A plus a create give just {A}.
    for (const VoiceNoteOperation& operation : proposal->operations)
        if (const auto target = operation.target()) ids.insert(target->noteID);
    return ids;
}

// Requests are compared as canonical JSON bytes, so two equal ones match however they were put
// together.
QByteArray canonicalRequest(const VoiceOrganizationJobRequest& request) { return json::canonical(request.canonical().toJson()); }

// The reason is never empty, and the cut at 800 counts graphemes, so a long description does not
// end in the middle of a visible character.
QString failureReason(const std::exception& error) {
    const QString description = sentenceOf(error);
    if (description.isEmpty()) return QStringLiteral("The local organizer could not complete this job.");
    return utf8::prefixGraphemes(description, 800);
}

} // namespace

// The identity test protects a later run. If interrupt() has cleared run A and run B has begun,
// the late clear from A finds a different identity and leaves B alone.
void LocalOrganizationWorker::State::clearRun(const QUuid& identity) {
    if (!run || run->identity != identity) return;
    run.reset();
    activeJobID.reset();
}

LocalOrganizationWorker::LocalOrganizationWorker(StoreAccess store, Generator generate, CommitGuard guardCommit)
    : m_store(std::move(store)), m_generate(std::move(generate)), m_guardCommit(std::move(guardCommit)) {}

LocalOrganizationWorker::LocalOrganizationWorker(LocalNotesStore& store, Generator generate, CommitGuard guardCommit)
    : LocalOrganizationWorker([&store] { return &store; }, std::move(generate), std::move(guardCommit)) {}

// The raw model pointer is used only after the QPointer has shown that the object still exists.
// Both lambdas repeat that test on each call, since the model can go away between two steps of a
// job.
LocalOrganizationWorker::LocalOrganizationWorker(VoiceContext& context, Generator generate)
    : LocalOrganizationWorker([alive = QPointer<QObject>(context.object()),
                               model = &context]() -> LocalNotesStore* { return alive ? &model->localStore() : nullptr; },
                              std::move(generate),
                              [alive = QPointer<QObject>(context.object()), model = &context](const QSet<QString>& noteIDs) {
                                  // Throwing here stops the commit that would follow, because the
                                  // guard is called before the store is written.
                                  if (!alive) throw VoiceOrganizationJobError::cancelled();
                                  model->guardLocalOrganizationEdits(noteIDs);
                              }) {}

// Turns a store that has gone into a cancelled-job error, so callers get a usable reference or
// leave by exception.
LocalNotesStore& LocalOrganizationWorker::storeOf(const StoreAccess& access) {
    LocalNotesStore* store = access();
    if (!store) throw VoiceOrganizationJobError::cancelled();
    return *store;
}

QCoro::Task<std::optional<VoiceOrganizationJob>> LocalOrganizationWorker::run(QString id, std::stop_token caller) {
    // A second run is refused, not queued. As this is a coroutine, the error reaches the caller
    // when the task is awaited.
    if (m_state->run) throw LocalOrganizationWorkerError::busy();
    if (caller.stop_requested()) throw CancelledError();
    // The local shared pointer keeps the bookkeeping alive if the worker is destroyed during the
    // wait below.
    const std::shared_ptr<State> state = m_state;
    const QUuid identity = QUuid::createUuid();
    // Copies of a stop source share one stop state, so a request from the caller or from
    // interrupt() reaches the token handed to the job.
    std::stop_source stop;
    // The job carries copies of the store access, generator and guard, and the procedure takes it
    // by value. Its coroutine frame thus depends on neither this lambda nor the worker.
    JobTask task =
        JobTask::start([job = Job{m_store, m_generate, m_guardCommit, id, stop.get_token()}]() { return procedure(job); });
    state->run = Run{identity, stop, task};
    state->activeJobID = id;
    // A stop of the caller reaches the job task.
    std::stop_callback passOn(caller, [stop]() mutable { stop.request_stop(); });
    std::optional<VoiceOrganizationJob> result;
    try {
        result = co_await task.result();
    } catch (...) {
        // The run must be cleared on the error path too, or each later run() would be refused as
        // busy.
        state->clearRun(identity);
        throw;
    }
    state->clearRun(identity);
    co_return result;
}

QCoro::Task<> LocalOrganizationWorker::interrupt() {
    const std::shared_ptr<State> state = m_state;
    if (!state->run) co_return;
    // Identity and task are copied before the wait, because run() may reset the stored run as soon
    // as the task ends.
    const QUuid identity = state->run->identity;
    JobTask task = state->run->task;
    state->run->stop.request_stop();
    try {
        co_await task.result();
    } catch (...) {
        // The job's own outcome is not the interrupter's.
    }
    // run() clears the same identity, and whichever comes second finds nothing to do.
    state->clearRun(identity);
}

QCoro::Task<VoiceOrganizationJob> LocalOrganizationWorker::approve(QString id) {
    // Copies: the worker may go while the library is read.
    const StoreAccess store = m_store;
    const CommitGuard guardCommit = m_guardCommit;
    // The directory is read before the first wait. From here on the approval needs only this
    // string and not the store object, which may go away in the meantime.
    const QString directory = storeOf(store).directory();
    auto reading = [id](LocalNotesStore& library) { return library.organizationJob(id); };
    QCoro::Task<VoiceOrganizationJob> read = onOwnConnection(directory, std::move(reading));
    const VoiceOrganizationJob job = co_await std::move(read);
    // A job that already has a receipt is returned as it stands, so approving twice neither runs
    // the guard nor applies the proposal again.
    if (job.receipt) co_return job;
    // The guard gets the notes the proposal would change and runs before the write. If it throws,
    // the approval is never sent to the store.
    guardCommit(changedNotesOf(job.proposal));
    auto approving = [id](LocalNotesStore& library) { return library.approveOrganizationJob(id); };
    QCoro::Task<VoiceOrganizationJob> approved = onOwnConnection(directory, std::move(approving));
    const VoiceOrganizationJob done = co_await std::move(approved);
    co_return done;
}

QCoro::Task<std::optional<VoiceOrganizationJob>> LocalOrganizationWorker::procedure(Job job) {
    const DiagnosticLog& log = organizerLog();
    if (job.stop.stop_requested()) throw CancelledError();
    // The job's writes wait for the library on connections of their own, one
    // after the other, never on the main thread.
    const QString directory = storeOf(job.store).directory();
    auto claiming = [id = job.id](LocalNotesStore& library) { return library.claimOrganizationJob(id, leaseSeconds); };
    QCoro::Task<std::optional<VoiceOrganizationJobLease>> claimed = onOwnConnection(directory, std::move(claiming));
    const std::optional<VoiceOrganizationJobLease> lease = co_await std::move(claimed);
    // Without a lease this run owns nothing, so it returns before the error handling that would
    // release the job or mark it failed.
    if (!lease) {
        log.info("Organizer job not claimed (owned elsewhere or no longer queued): job=", Hashed(job.id));
        co_return std::nullopt;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    const VoiceOrganizationJobRequest& request = lease->job.request;
    const bool review = lease->job.instructions.automation == VoiceAutomationPolicy::review;
    log.info("Organizer job claimed: job=", Hashed(job.id), " sources=", Public(request.sourceItemIDs.size()),
             " candidateNotes=", Public(qint64(request.notes.size())),
             " automation=", Public(review ? QStringLiteral("review") : QStringLiteral("automatic")));
    // The token identifies this claim and accompanies each later write: completion, no change,
    // release and failure.
    const QString token = lease->attemptToken;
    std::exception_ptr failure;
    try {
        QStringList noteIDs;
        for (const VoiceOrganizationReadNote& note : request.notes) noteIDs.append(note.noteID);
        // Read in a transaction that takes the library's write lock, so it
        // waits off the main thread as well.
        auto reading = [request, noteIDs](LocalNotesStore& library) {
            return library.organizationContext(request.sessionID, request.throughSequence, request.sourceItemIDs, noteIDs);
        };
        QCoro::Task<VoiceOrganizationContext> read = onOwnConnection(directory, std::move(reading));
        const VoiceOrganizationContext context = co_await std::move(read);
        // The request rebuilt from the library must equal the queued one byte for byte. A mismatch
        // ends the job before the generator is asked, so no decision is made on outdated notes.
        if (canonicalRequest(context.jobRequest(job.id)) != canonicalRequest(request))
            throw LocalOrganizationWorkerError::contextChanged();
        const QString input = context.modelInput();
        const QString reply = co_await job.generate(VoiceOrganizationPrompt::system(), input, job.stop);
        // A generator may return a reply normally even though a stop was requested. This check
        // discards such a reply before it can be committed.
        if (job.stop.stop_requested()) throw CancelledError();
        // The store may have gone with its notes model while the generator worked.
        (void)storeOf(job.store);
        const VoiceOrganizationDecision decision = VoiceOrganizationDecision::decode(reply.toUtf8());
        // The decision holds either a proposal or a no-change reason. Each branch runs the guard
        // first and then makes one completing write.
        if (const auto* proposal = std::get_if<VoiceOrganizationProposal>(&decision.value)) {
            log.notice("Organizer proposed ", Public(qint64(proposal->operations.size())), " operation(s) after ",
                       Public(qint64(elapsed.elapsed())), " ms: job=", Hashed(job.id));
            // Under review the proposal is only stored, so no note is named to the guard yet;
            // approve() passes the real set later. With automatic application, a proposal
            // appending to note A sends {A} now.
            job.guardCommit(review ? QSet<QString>() : changedNotesOf(*proposal));
            auto completing = [id = job.id, token, proposal = *proposal](LocalNotesStore& library) {
                return library.completeOrganizationJob(id, token, proposal);
            };
            QCoro::Task<VoiceOrganizationJob> completed = onOwnConnection(directory, std::move(completing));
            const VoiceOrganizationJob done = co_await std::move(completed);
            co_return done;
        }
        const auto& noChange = std::get<VoiceOrganizationDecision::NoChange>(decision.value);
        log.notice("Organizer decided no note change after ", Public(qint64(elapsed.elapsed())), " ms: job=", Hashed(job.id));
        // The guard runs even with no note to name. The one built from a notes model still throws
        // here if that model has gone.
        job.guardCommit({});
        auto closing = [id = job.id, token, reason = noChange.reason](LocalNotesStore& library) {
            return library.completeOrganizationJobNoChange(id, token, reason);
        };
        QCoro::Task<VoiceOrganizationJob> closed = onOwnConnection(directory, std::move(closing));
        const VoiceOrganizationJob done = co_await std::move(closed);
        co_return done;
    } catch (...) {
        // Keeping the exception pointer lets the error be examined below and then thrown again
        // unchanged at the end.
        failure = std::current_exception();
    }

    // The failure is recorded outside the handler, which cannot await.
    bool cancelled = job.stop.stop_requested();
    // The reason stays empty for a cancelled job, which is released and records no failure.
    QString reason;
    try {
        // Rethrowing sorts the error by type. A requested stop outweighs it: a generator that
        // fails with some other error after the stop still leads to a release, not to a failed
        // job.
        std::rethrow_exception(failure);
    } catch (const CancelledError&) {
        cancelled = true;
    } catch (const std::exception& error) {
        if (!cancelled) {
            log.error("Organizer job failed after ", Public(qint64(elapsed.elapsed())), " ms: job=", Hashed(job.id), " ",
                      ErrorValue(error, dynamic_cast<const LocalOrganizationWorkerError*>(&error) != nullptr));
            reason = failureReason(error);
        }
    }
    // With the store gone neither write below is attempted, and the claim is left to run out with
    // its lease.
    const bool storeAlive = job.store() != nullptr;
    if (cancelled) {
        if (storeAlive) {
            try {
                auto releasing = [id = job.id, token](LocalNotesStore& library) { library.releaseOrganizationJob(id, token); };
                QCoro::Task<> released = onOwnConnection(directory, std::move(releasing));
                co_await std::move(released);
            } catch (const std::exception&) {
                // The lease ends by itself; the job becomes claimable then.
            }
        }
        log.info("Organizer job released after cancellation: job=", Hashed(job.id), " ms=", Public(qint64(elapsed.elapsed())));
        // The caller sees a cancellation even when the stored exception was of another kind.
        throw CancelledError();
    }
    if (storeAlive) {
        // An error while recording the failure is swallowed so that it cannot replace the one that
        // ended the job.
        try {
            auto failing = [id = job.id, token, reason](LocalNotesStore& library) {
                library.failOrganizationJob(id, token, reason);
            };
            QCoro::Task<> recorded = onOwnConnection(directory, std::move(failing));
            co_await std::move(recorded);
        } catch (const std::exception&) {
            // A refused failure record leaves the job to its lease.
        }
    }
    // The original error goes on through the shared task to whoever awaits it: run() passes it to
    // its caller, and interrupt() drops it.
    std::rethrow_exception(failure);
}

} // namespace vellora
