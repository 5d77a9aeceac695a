// The organization job queue: enqueue with superseding, paging, claims under
// a lease and an attempt token, release, failure, retry, cancellation, and
// the completion and approval that settle a job.
#include "VelloraProduct/Store/LocalNotesStore.h"

#include "VelloraProduct/Store/RecordDecoding.h"
#include "VelloraProduct/Store/SqliteStatement.h"
#include "VelloraProduct/Store/StoreErrors.h"
#include "VelloraProduct/Store/StoredOrganizationJob.h"
#include "VelloraSessionCore/VoiceText.h"
#include "VelloraSupport/Utf8.h"

#include <QDateTime>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <sqlite3.h>

namespace vellora {

namespace {

// The bound is counted in UTF-8 bytes of the encoded payload. It is checked before every write and
// again in jobRow before decoding, so lowering it would make larger rows already stored
// unreadable.
constexpr qsizetype kJobBytes = 1048576;
const QString kJobBounds = QStringLiteral("This organization job exceeds its supported storage bounds.");
const QString kJobConversation =
    QStringLiteral("An organization job must belong to an existing local Talk conversation and its exact instructions.");

// Orders by UTF-8 bytes, which differs from QString's own UTF-16 order: U+FF5E sorts before
// U+1F600 here, but after it by UTF-16 units.
bool byteLess(const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); }

// Changes only the record in memory; the caller has to pass it to putJob within the same
// transaction for the cancellation to last.
void cancelStep(store::StoredOrganizationJob& job, const QString& now) {
    job.status = VoiceOrganizationJobStatus::cancelled;
    job.leaseExpiresAt.reset();
    // A job whose completion is already recorded keeps its token, because completeJob needs it to
    // recognise a repeated completion and answer with the stored job instead of a stale attempt.
    if (!job.completionRequest) job.attemptToken.reset();
    job.updatedAt = now;
}

} // namespace

// An empty result means only that no row has this id. A row that exists but is too large or
// contradicts itself raises an error instead, so callers cannot mistake it for a free id.
std::optional<store::JobRow> LocalNotesStore::jobRow(Db db, const QString& id) {
    auto row =
        statement(db, "SELECT sequence,request,status,payload,session_id FROM voice_organization_jobs WHERE job_id=?", {id});
    if (!row.step()) return std::nullopt;
    const QString payload = row.requireText(3);
    if (utf8::byteLength(payload) > kJobBytes) store::jobInvalid(kJobBounds);
    store::StoredOrganizationJob job = store::decodeRecord<store::StoredOrganizationJob>(payload);
    const QString session = row.requireText(4);
    const QString status = row.requireText(2);
    // Id, session and status are held both in columns and in the payload. They must agree, since
    // the paging query filters on the columns while all other logic trusts the payload.
    if (job.schemaVersion != 1 || job.request.jobID != id || job.request.sessionID != session || rawValue(job.status) != status
        || job.instructions.id != job.request.instructionRevision) {
        store::jobMissing();
    }
    // The request column holds the digest of the canonical request, not its text;
    // enqueueOrganizationJob compares it to recognise a repeated call.
    return store::JobRow{row.integer(0), row.requireText(1), std::move(job)};
}

store::JobRow LocalNotesStore::requireJob(Db db, const QString& id) {
    auto row = jobRow(db, id);
    if (!row) store::jobMissing();
    return std::move(*row);
}

// Rewrites status and payload together so that jobRow's cross-check keeps holding. The session and
// request digest columns stay as inserted, so a job's request must not be altered after it is
// enqueued.
void LocalNotesStore::putJob(Db db, const store::StoredOrganizationJob& job) {
    const QString text = voiceJSON(job.toJson());
    if (utf8::byteLength(text) > kJobBytes) store::jobInvalid(kJobBounds);
    statement(db, "UPDATE voice_organization_jobs SET status=?,payload=? WHERE job_id=?",
              {rawValue(job.status), text, job.request.jobID})
        .run();
    // SQLite counts matched rows even when the values are unchanged, so anything but 1 means the
    // job's row was not there to update.
    if (sqlite3_changes(db) != 1) store::throwStorageFailure();
}

// Run again at enqueue, claim, retry, completion and approval, because the session can change
// while a job waits. A cancelled session gets its own error, but only once the mode, execution and
// revision have matched.
void LocalNotesStore::requireJobSession(Db db, const VoiceOrganizationJobRequest& request) {
    auto session = voiceSession(db, request.sessionID);
    if (!session || session->mode != VoiceSessionMode::talk || session->execution != VoiceExecution::local
        || session->instructionRevision != request.instructionRevision || session->capture == VoiceCaptureState::preparing) {
        store::jobInvalid(kJobConversation);
    }
    if (session->capture == VoiceCaptureState::cancelled) store::jobCancelled();
}

// A lease is live only while its expiry is strictly later than now. claimOrganizationJob takes
// over at expiry <= now, so the old holder and a new claimant never both qualify at the same
// instant. Cancellation is tested first so that the holder learns of it rather than seeing a stale
// attempt.
void LocalNotesStore::requireJobLease(const store::StoredOrganizationJob& job, const QString& token) const {
    if (job.status == VoiceOrganizationJobStatus::cancelled) store::jobCancelled();
    const bool live = job.status == VoiceOrganizationJobStatus::running && job.attemptToken && *job.attemptToken == token
                      && job.leaseExpiresAt && *job.leaseExpiresAt > now();
    if (!live) store::jobStaleAttempt();
}

// Safe to repeat: the same request with the same set of replaced jobs returns the job already
// stored. Otherwise the new job and the cancellation of those it replaces are written in one
// transaction, so neither can land without the other.
VoiceOrganizationJob LocalNotesStore::enqueueOrganizationJob(const VoiceOrganizationJobRequest& request,
                                                             const QStringList& replacingJobIDs) {
    request.validate();
    {
        // The set exposes duplicates by its size: ["a","a"] gives 1 against a list of 2. A job may
        // not replace itself either.
        QSet<QByteArray> seen;
        for (const QString& id : replacingJobIDs) seen.insert(id.toUtf8());
        if (replacingJobIDs.size() > 100 || seen.size() != replacingJobIDs.size() || seen.contains(request.jobID.toUtf8())) {
            store::jobInvalid(QStringLiteral("Choose at most 100 distinct earlier jobs to replace."));
        }
    }
    // Sorting makes the caller's order irrelevant, both for the stored supersedes list and for the
    // position-by-position comparison on a repeated call.
    QStringList replaced = replacingJobIDs;
    std::sort(replaced.begin(), replaced.end(), byteLess);
    const VoiceOrganizationJobRequest canonical = request.canonical();
    const QString digest = hash(voiceJSON(canonical.toJson()));

    return transaction([&](Transaction& tx) -> VoiceOrganizationJob {
        // This has to come before the other checks. On a repeated call the replaced jobs are
        // already cancelled and the notes may have moved on, so the checks below would refuse a
        // request that had in fact succeeded.
        if (auto existing = jobRow(tx, canonical.jobID)) {
            const QStringList supersedes = existing->job.supersedes.value_or(QStringList());
            bool sameReplaced = supersedes.size() == replaced.size();
            for (qsizetype i = 0; sameReplaced && i < replaced.size(); ++i) {
                sameReplaced = supersedes[i].toUtf8() == replaced[i].toUtf8();
            }
            // The digest covers the request but not the replaced ids, hence two conditions. The
            // same job id with different content or a different replacement list is an error, not
            // an update.
            if (existing->request == digest && sameReplaced) return existing->job.publicValue(existing->sequence);
            store::organizationReused();
        }

        const QString now = timestamp();
        QSet<QByteArray> newSources;
        for (const QString& id : canonical.sourceItemIDs) newSources.insert(id.toUtf8());
        std::vector<store::StoredOrganizationJob> cancelled;
        for (const QString& id : replaced) {
            store::StoredOrganizationJob job = requireJob(tx, id).job;
            // The new job must cover everything the old one did: old sources {a, b} may be
            // replaced by {a, b, c}, but {a, d} may not, as turn d would be dropped.
            bool contained = true;
            for (const QString& source : job.request.sourceItemIDs) contained = contained && newSources.contains(source.toUtf8());
            const bool replaceable =
                job.status == VoiceOrganizationJobStatus::pending || job.status == VoiceOrganizationJobStatus::running
                || job.status == VoiceOrganizationJobStatus::review || job.status == VoiceOrganizationJobStatus::failed;
            // Besides containing the sources, the replacement must share session and instruction
            // revision and reach at least as far into the conversation. One unsuitable job rejects
            // the whole enqueue.
            if (job.request.sessionID.toUtf8() != canonical.sessionID.toUtf8()
                || job.request.instructionRevision.toUtf8() != canonical.instructionRevision.toUtf8()
                || job.request.throughSequence > canonical.throughSequence || !contained || !replaceable) {
                store::jobInvalid(
                    QStringLiteral("An earlier organization job changed or its source is missing. Refresh before replacing it."));
            }
            // Only the copy is cancelled at this point; the rows are written after the new job has
            // passed its checks and been inserted.
            cancelStep(job, now);
            cancelled.push_back(std::move(job));
        }

        requireJobSession(tx, canonical);
        const VoiceInstructionRevision revision = instructions(tx, canonical.instructionRevision);

        {
            // Sequences start at 0, so a boundary of 4 needs 5 rows with a maximum of 4; if turn 2
            // were absent the count would be 4 and the enqueue refused. MAX over no rows is NULL,
            // which is tested before the value is read.
            auto boundary = statement(tx, "SELECT COUNT(*),MAX(sequence) FROM voice_items WHERE session_id=? AND sequence<=?",
                                      {canonical.sessionID, QString::number(canonical.throughSequence)});
            const bool row = boundary.step();
            if (!row || boundary.integer(0) != canonical.throughSequence + 1 || boundary.isNull(1)
                || boundary.integer(1) != canonical.throughSequence) {
                store::jobInvalid(QStringLiteral("The saved conversation is incomplete at this organization boundary."));
            }
        }

        std::vector<VoiceTranscriptItem> sources;
        qint64 sourceBytes = 0;
        bool userSource = false;
        for (const QString& id : canonical.sourceItemIDs) {
            // Looking the turn up by session as well as id keeps a turn of another conversation
            // from being used as a source.
            auto row = statement(tx, "SELECT sequence,payload FROM voice_items WHERE session_id=? AND item_id=?",
                                 {canonical.sessionID, id});
            if (!row.step()) store::jobInvalid(QStringLiteral("A source turn is missing from this conversation."));
            const qint64 rowSequence = row.integer(0);
            VoiceTranscriptItem item = store::decodeRecord<VoiceTranscriptItem>(row.requireText(1));
            if (item.id != id || item.sequence < 0 || item.sequence > canonical.throughSequence || item.sequence != rowSequence) {
                store::jobInvalid(QStringLiteral("A source turn is outside the saved conversation boundary."));
            }
            // The total counts text bytes over all sources, and exactly 262144 still passes. The
            // check sits inside the loop so that reading stops at the first turn that goes over.
            sourceBytes += utf8::byteLength(item.text);
            if (sourceBytes > 262144) {
                store::jobInvalid(QStringLiteral("This organization source exceeds 256 KiB. Choose fewer source turns."));
            }
            // Assistant turns may be included as context, but they cannot justify a job by
            // themselves.
            if (item.speaker == VoiceTranscriptSpeaker::user && !voicetext::isBlank(item.text)) userSource = true;
            sources.push_back(std::move(item));
        }
        if (!userSource) store::jobInvalid(QStringLiteral("Organization requires at least one nonblank user source turn."));

        // The revision alone is not relied on: title, body and labels must match byte for byte,
        // labels in the same order. A deleted note counts as changed.
        for (const VoiceOrganizationReadNote& read : canonical.notes) {
            auto note = get(tx, read.noteID);
            // The label counts are compared before std::equal runs, because its three-iterator
            // form would read past the end of a shorter second list.
            if (!note || note->deletedAt || note->revision != read.revision || note->title.toUtf8() != read.title.toUtf8()
                || note->bodyMarkdown.toUtf8() != read.body.toUtf8() || note->labels.size() != read.labels.size()
                || !std::equal(note->labels.begin(), note->labels.end(), read.labels.begin(),
                               [](const QString& a, const QString& b) { return a.toUtf8() == b.toUtf8(); })) {
                store::organizationConflict(
                    QStringLiteral("A note changed or its complete content does not match the read context. Refresh the context "
                                   "before enqueuing."));
            }
        }

        // The stored turns follow the conversation, whatever order the request lists their ids in.
        std::stable_sort(sources.begin(), sources.end(),
                         [](const VoiceTranscriptItem& a, const VoiceTranscriptItem& b) { return a.sequence < b.sequence; });
        store::StoredOrganizationJob job;
        job.schemaVersion = 1;
        job.request = canonical;
        // Derived only from session and job id, so the batch id is fixed for the life of the job,
        // whichever attempt completes it. Hashing a JSON array keeps the pairs ("ab","c") and
        // ("a","bc") apart, which plain joining would not.
        job.batchID = QStringLiteral("organization-job-") + hash(voiceJSON(QStringList{canonical.sessionID, canonical.jobID}));
        // The instructions and source turns are copied into the job, so its content does not
        // depend on rereading them later.
        job.instructions = revision;
        job.sourceItems = std::move(sources);
        job.status = VoiceOrganizationJobStatus::pending;
        job.attempt = 0;
        // Left unset when nothing is replaced; the repeat check above reads unset as an empty
        // list.
        if (!replaced.isEmpty()) job.supersedes = replaced;
        job.createdAt = now;
        job.updatedAt = now;
        // The insert does not go through putJob, so the size bound has to be applied here as well.
        const QString text = voiceJSON(job.toJson());
        if (utf8::byteLength(text) > kJobBytes) store::jobInvalid(kJobBounds);

        // The status literal must equal rawValue of the pending status, or jobRow would reject the
        // row on its next read.
        statement(tx, "INSERT INTO voice_organization_jobs(job_id,session_id,request,status,payload) VALUES (?,?,?,?,?)",
                  {canonical.jobID, canonical.sessionID, digest, QStringLiteral("pending"), text})
            .run();
        // The insert names no sequence, so it is read back as the rowid. This must happen before
        // any other insert on the connection; the updates that follow do not affect it.
        const qint64 sequence = sqlite3_last_insert_rowid(tx);
        for (const store::StoredOrganizationJob& old : cancelled) putJob(tx, old);
        return job.publicValue(sequence);
    });
}

VoiceOrganizationJob LocalNotesStore::organizationJob(const QString& id) {
    const store::JobRow row = requireJob(connection(), id);
    return row.job.publicValue(row.sequence);
}

// Pages run from newest to oldest and beforeSequence is exclusive. With jobs 9, 7 and 4 and a
// limit of 2, starting before 10 gives 9 and 7; passing 7 next gives 4.
std::vector<VoiceOrganizationJob>
LocalNotesStore::organizationJobs(const std::optional<QString>& sessionID,
                                  const std::optional<std::vector<VoiceOrganizationJobStatus>>& statuses, qint64 beforeSequence,
                                  qint64 limit) {
    // An absent status filter means any status, whereas an empty one is refused instead of quietly
    // matching nothing.
    if (beforeSequence < 1 || limit < 1 || limit > 100 || (statuses && statuses->empty())) {
        store::jobInvalid(QStringLiteral("Read 1\u2013100 organization jobs per page with a nonempty status filter."));
    }
    Db db = connection();
    QByteArray sql = "SELECT job_id FROM voice_organization_jobs WHERE sequence < ?";
    QStringList binds{QString::number(beforeSequence)};
    if (sessionID) {
        sql += " AND session_id=?";
        binds.append(*sessionID);
    }
    if (statuses) {
        QStringList names;
        for (VoiceOrganizationJobStatus status : *statuses) {
            const QString name = rawValue(status);
            // Dropping repeats keeps one placeholder per bound name: two distinct statuses give
            // "IN (?,?)".
            if (!names.contains(name)) names.append(name);
        }
        std::sort(names.begin(), names.end(), byteLess);
        sql += " AND status IN (";
        for (qsizetype i = 0; i < names.size(); ++i) sql += i == 0 ? "?" : ",?";
        sql += ")";
        binds.append(names);
    }
    sql += " ORDER BY sequence DESC LIMIT ?";
    binds.append(QString::number(limit));

    // The ids are gathered first and the block closes the query before requireJob runs its own
    // statements. A job that cannot be read fails the whole page rather than being left out of it.
    QStringList ids;
    {
        auto rows = statement(db, sql.constData(), binds);
        while (rows.step()) ids.append(rows.requireText(0));
    }
    std::vector<VoiceOrganizationJob> out;
    for (const QString& id : ids) {
        const store::JobRow row = requireJob(db, id);
        out.push_back(row.job.publicValue(row.sequence));
    }
    return out;
}

// Returns nothing when the job is held under a live lease or is not in a claimable state; an
// unknown id or an unsuitable session raises an error.
std::optional<VoiceOrganizationJobLease> LocalNotesStore::claimOrganizationJob(const QString& id, double leaseSeconds) {
    // The finiteness test is needed because NaN compares false with both limits and would slip
    // through the range check.
    if (!std::isfinite(leaseSeconds) || leaseSeconds < 1 || leaseSeconds > 300) {
        store::jobInvalid(QStringLiteral("An organization lease must last 1\u2013300 seconds."));
    }
    return transaction([&](Transaction& tx) -> std::optional<VoiceOrganizationJobLease> {
        store::JobRow row = requireJob(tx, id);
        store::StoredOrganizationJob& job = row.job;
        const QDateTime claimedAt = now();
        // A running job can be taken over once its lease has run out, or if it has no expiry at
        // all. No separate clean-up is needed when a holder disappears.
        const bool claimable =
            job.status == VoiceOrganizationJobStatus::pending
            || (job.status == VoiceOrganizationJobStatus::running && (!job.leaseExpiresAt || *job.leaseExpiresAt <= claimedAt));
        if (!claimable) return std::nullopt;
        requireJobSession(tx, job.request);
        // Checked before the increment below, since overflowing a signed integer is undefined
        // behaviour.
        if (job.attempt == std::numeric_limits<qint64>::max()) {
            store::jobInvalid(QStringLiteral("This job reached its attempt limit."));
        }
        // A new token for each claim is what shuts out the previous holder: its old token no
        // longer matches in requireJobLease.
        const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
        // Points in time are kept at millisecond precision, as stored.
        const QDateTime expires = record::dateFromReferenceSeconds(
            record::secondsSinceReferenceDate(claimedAt.addMSecs(qint64(std::llround(leaseSeconds * 1000.0)))));
        job.status = VoiceOrganizationJobStatus::running;
        // Counts claims, not failures. Release and retry leave it alone, so a job claimed,
        // released and claimed again is on attempt 2.
        job.attempt += 1;
        job.attemptToken = token;
        job.leaseExpiresAt = expires;
        job.failure.reset();
        job.updatedAt = timestamp();
        putJob(tx, job);
        VoiceOrganizationJobLease lease{job.publicValue(row.sequence), token, expires};
        return lease;
    });
}

// Hands the job back before its lease ends, so another claim need not wait for expiry. The token
// is cleared, so a second release with it is a stale attempt.
VoiceOrganizationJob LocalNotesStore::releaseOrganizationJob(const QString& id, const QString& attemptToken) {
    return transaction([&](Transaction& tx) {
        store::JobRow row = requireJob(tx, id);
        requireJobLease(row.job, attemptToken);
        row.job.status = VoiceOrganizationJobStatus::pending;
        row.job.attemptToken.reset();
        row.job.leaseExpiresAt.reset();
        row.job.updatedAt = timestamp();
        putJob(tx, row.job);
        return row.job.publicValue(row.sequence);
    });
}

// Needs no token, so it also stops a job someone else is running; that holder meets jobCancelled
// at its next lease check. A job already in a final state is returned as it is, without a write.
VoiceOrganizationJob LocalNotesStore::cancelOrganizationJob(const QString& id) {
    return transaction([&](Transaction& tx) {
        store::JobRow row = requireJob(tx, id);
        if (!vellora::isFinal(row.job.status)) {
            cancelStep(row.job, timestamp());
            putJob(tx, row.job);
        }
        return row.job.publicValue(row.sequence);
    });
}

VoiceOrganizationJob LocalNotesStore::failOrganizationJob(const QString& id, const QString& attemptToken, const QString& reason) {
    if (voicetext::isBlank(reason) || utf8::byteLength(reason) > 4096) {
        store::jobInvalid(QStringLiteral("An organization failure needs a nonempty explanation within 4 KiB."));
    }
    return transaction([&](Transaction& tx) {
        store::JobRow row = requireJob(tx, id);
        store::StoredOrganizationJob& job = row.job;
        // The token survives a failure so that repeating the same report succeeds although the
        // lease is gone. Another token or another reason falls through to the lease check, which a
        // failed job cannot pass.
        if (job.status == VoiceOrganizationJobStatus::failed && job.attemptToken && *job.attemptToken == attemptToken
            && job.failure && job.failure->toUtf8() == reason.toUtf8()) {
            return job.publicValue(row.sequence);
        }
        requireJobLease(job, attemptToken);
        job.status = VoiceOrganizationJobStatus::failed;
        job.failure = reason;
        job.leaseExpiresAt.reset();
        job.updatedAt = timestamp();
        putJob(tx, job);
        return job.publicValue(row.sequence);
    });
}

// Only a failed job can be retried. Clearing the token and the reason means a late repeat of the
// old failure report is now stale and cannot fail the job again.
VoiceOrganizationJob LocalNotesStore::retryOrganizationJob(const QString& id) {
    return transaction([&](Transaction& tx) {
        store::JobRow row = requireJob(tx, id);
        store::StoredOrganizationJob& job = row.job;
        if (job.status != VoiceOrganizationJobStatus::failed) store::jobNotRetryable();
        requireJobSession(tx, job.request);
        job.status = VoiceOrganizationJobStatus::pending;
        job.attemptToken.reset();
        job.leaseExpiresAt.reset();
        job.failure.reset();
        job.updatedAt = timestamp();
        putJob(tx, job);
        return job.publicValue(row.sequence);
    });
}

// ---- Completion and approval ------------------------------------------------

void LocalNotesStore::validateJobProposal(const VoiceOrganizationProposal& proposal, const VoiceOrganizationJobRequest& request) {
    proposal.validate();
    // Maps each note the organizer was shown to the revision it saw. If note n was read at
    // revision 3, an operation expecting 4, or one on a note not in the map, rejects the whole
    // proposal.
    std::map<QByteArray, qint64> read;
    for (const VoiceOrganizationReadNote& note : request.notes) read.emplace(note.noteID.toUtf8(), note.revision);
    for (const VoiceNoteOperation& operation : proposal.operations) {
        const auto target = operation.target();
        // Operations without a target refer to no existing note, so there is no revision to
        // compare.
        if (!target) continue;
        const auto found = read.find(target->noteID.toUtf8());
        if (found == read.end() || found->second != target->expectedRevision) {
            store::jobInvalid(QStringLiteral(
                "The organizer targeted a note or revision outside its saved read context. No changes were applied."));
        }
    }
}

namespace {

// The list of changes is left at its default, and that emptiness is what later turns the job's
// status into noChange.
VoiceOrganizationReceipt emptyReceipt(const store::StoredOrganizationJob& job, const QString& now) {
    VoiceOrganizationReceipt receipt;
    receipt.batchID = job.batchID;
    receipt.sessionID = job.request.sessionID;
    receipt.instructionRevision = job.request.instructionRevision;
    receipt.sourceItemIDs = job.request.sourceItemIDs;
    receipt.createdAt = now;
    return receipt;
}

} // namespace

VoiceOrganizationJob LocalNotesStore::completeOrganizationJob(const QString& id, const QString& attemptToken,
                                                              const VoiceOrganizationProposal& proposal) {
    proposal.validate();
    return completeJob(id, attemptToken, proposal, std::nullopt);
}

VoiceOrganizationJob LocalNotesStore::completeOrganizationJobNoChange(const QString& id, const QString& attemptToken,
                                                                      const QString& reason) {
    if (voicetext::isBlank(reason) || utf8::byteLength(reason) > 2048) {
        store::jobInvalid(QStringLiteral("A no-change decision needs a nonempty explanation within 2 KiB."));
    }
    return completeJob(id, attemptToken, std::nullopt, reason);
}

// Shared end of both completion calls, which pass either a proposal or an explanation, never both.
// All checks, the batch and the job update happen in one transaction.
VoiceOrganizationJob LocalNotesStore::completeJob(const QString& id, const QString& attemptToken,
                                                  const std::optional<VoiceOrganizationProposal>& proposal,
                                                  const std::optional<QString>& noChangeExplanation) {
    // Both fields go into the digest, so a proposal and a no-change decision count as different
    // completions.
    const QString digest = hash(voiceJSON(store::OrganizationJobCompletion{proposal, noChangeExplanation}.toJson()));
    return transaction([&](Transaction& tx) {
        store::JobRow row = requireJob(tx, id);
        store::StoredOrganizationJob& job = row.job;
        // Must precede the lease check, because a completed job has no lease left. The same token
        // and content returns the job in its present state, even if it has since been approved;
        // the same token with other content is an error.
        if (job.completionRequest) {
            if (job.attemptToken && *job.attemptToken == attemptToken) {
                if (*job.completionRequest == digest) return job.publicValue(row.sequence);
                store::organizationReused();
            }
            store::jobStaleAttempt();
        }
        requireJobLease(job, attemptToken);
        requireJobSession(tx, job.request);
        if (proposal) validateJobProposal(*proposal, job.request);
        job.proposal = proposal;
        job.noChangeExplanation = noChangeExplanation;
        job.completionRequest = digest;

        std::optional<VoiceOrganizationReceipt> receipt;
        // Only the automatic policy applies the result at once. Under any other policy the receipt
        // stays empty, which sends the job to review until approveOrganizationJob settles it.
        if (job.instructions.automation == VoiceAutomationPolicy::automatic) {
            if (proposal) {
                receipt = applyOrganizationBatch(tx, job.request.sessionID, job.batchID, job.request.instructionRevision,
                                                 job.request.sourceItemIDs, *proposal, false);
            } else if (noChangeExplanation) {
                receipt = emptyReceipt(job, timestamp());
            } else {
                store::jobNotReviewable();
            }
        }
        // The lease may have run out while the batch was applied; the
        // rollback then takes the batch back too.
        requireJobLease(job, attemptToken);
        // No receipt gives review, a receipt without changes gives noChange, and one with changes
        // gives committed. A proposal can therefore also end as noChange if applying it altered
        // nothing.
        job.status = !receipt                   ? VoiceOrganizationJobStatus::review
                     : receipt->changes.empty() ? VoiceOrganizationJobStatus::noChange
                                                : VoiceOrganizationJobStatus::committed;
        // Only the expiry is cleared. The token stays, as the repeat check at the top of this
        // transaction compares against it.
        job.leaseExpiresAt.reset();
        job.receipt = receipt;
        job.updatedAt = timestamp();
        putJob(tx, job);
        return job.publicValue(row.sequence);
    });
}

// Settles a job in review. No token is asked for, since a job in review holds no lease.
VoiceOrganizationJob LocalNotesStore::approveOrganizationJob(const QString& id) {
    return transaction([&](Transaction& tx) {
        store::JobRow row = requireJob(tx, id);
        store::StoredOrganizationJob& job = row.job;
        // A receipt means the result is already settled, so approving twice returns the same job
        // and does not apply the batch again.
        if (job.receipt) return job.publicValue(row.sequence);
        if (job.status == VoiceOrganizationJobStatus::cancelled) store::jobCancelled();
        if (job.status != VoiceOrganizationJobStatus::review || !job.completionRequest) store::jobNotReviewable();
        requireJobSession(tx, job.request);
        VoiceOrganizationReceipt receipt;
        if (job.proposal) {
            validateJobProposal(*job.proposal, job.request);
            // Uses the batch id fixed at enqueue. The final argument is true here and false in
            // completeJob, the one difference between an approved and an automatic batch call.
            receipt = applyOrganizationBatch(tx, job.request.sessionID, job.batchID, job.request.instructionRevision,
                                             job.request.sourceItemIDs, *job.proposal, true);
        } else if (job.noChangeExplanation) {
            receipt = emptyReceipt(job, timestamp());
        } else {
            store::jobNotReviewable();
        }
        job.status = receipt.changes.empty() ? VoiceOrganizationJobStatus::noChange : VoiceOrganizationJobStatus::committed;
        // Receipt and status are saved in the same transaction as the batch, so the notes cannot
        // change without the job recording it.
        job.receipt = receipt;
        job.updatedAt = timestamp();
        putJob(tx, job);
        return job.publicValue(row.sequence);
    });
}

} // namespace vellora
