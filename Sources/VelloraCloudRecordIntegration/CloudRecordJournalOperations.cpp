// The operations on an opened journal: binding, capture, sealing, part
// rebuilds, the service's receipts and states, and journaled requests.
#include "VelloraCloudRecordIntegration/CloudRecordJournal.h"

#include "VelloraCloudIntegration/CloudVoiceIdentity.h"
#include "VelloraCloudRecordIntegration/CloudRecordFiles.h"
#include "VelloraCloudRecordIntegration/CloudRecordRules.h"
#include "VelloraCloudRecordIntegration/CloudRecordStorageError.h"

#include <QUuid>

#include <limits>

namespace vellora {

using cloudrecord::couldNotOpen;
using cloudrecord::refuse;

namespace {

// A WAV may be no larger than an upload description allows, so the two limits share one constant.
constexpr qint64 maximumWaveBytes = CloudVoiceSourceManifest::maximumBytes;

// A part's WAV, held in memory while it is checked or sent.
QByteArray partWave(const QString& audio, const QUuid& session, qint64 start, qint64 end, const QString& pcmSHA256) {
    // The saved PCM digest goes along with the byte range, so sealing and a later rebuild ask for
    // a part in the same way.
    QByteArray bytes = CaptureAudioJournal::waveBytes(audio, session, start, end, pcmSHA256);
    if (bytes.size() > maximumWaveBytes) refuse("Recording metadata exceeds its size limit. Original files were kept.");
    return bytes;
}

// The audio folder and its two files must be private before the capture
// journal's own readers touch them.
void checkAudio(const QString& audio) {
    CloudRecordFiles::directory(audio, false);
    CloudRecordFiles::validateFile(audio + QStringLiteral("/source.pcm"));
    CloudRecordFiles::validateFile(audio + QStringLiteral("/capture.json"));
}

// Compares what was fixed at creation and leaves out the session id: bind() calls this before an
// id is stored. Callers that need the id to match compare it themselves.
bool sameRecording(const CloudRecordManifest& manifest, const CloudVoiceSession& session) {
    return session.operationId == manifest.createOperationID && session.mode == QLatin1String("record")
           && session.language == manifest.language && session.instructions == manifest.instructions;
}

} // namespace

// Operations start from this read and keep no manifest between calls, so each one decides on what
// is stored.
CloudRecordManifest CloudRecordJournal::current() const { return read(m_directory, m_identity, m_localID); }

// Takes the manifest by value and raises the revision by one: a manifest read at revision 4 is
// written as 5. The caller's own copy does not see the new number, which is why sealNow() reads
// again after committing.
void CloudRecordJournal::commit(CloudRecordManifest manifest) const {
    // Incrementing the largest qint64 would be undefined behaviour, so the journal refuses further
    // changes there.
    if (manifest.revision == std::numeric_limits<qint64>::max()) refuse(couldNotOpen);
    ++manifest.revision;
    // Validation comes before the write, so a manifest that breaks the rules never replaces the
    // stored one.
    validate(manifest, m_identity, m_localID);
    write(manifest, m_directory + QStringLiteral("/recording.json"));
}

QCoro::Task<CloudRecordManifest> CloudRecordJournal::snapshot() {
    // A named closure: GCC 12 mishandles closure temporaries inside co_await.
    auto work = [this] { return current(); };
    co_return co_await m_queue->run(std::move(work));
}

// Ties the journal to one service session, once. Binding the same session again succeeds without a
// write, so a caller may retry; a second id is refused.
QCoro::Task<void> CloudRecordJournal::bind(CloudVoiceSession session) {
    auto work = [this, session] {
        CloudRecordManifest manifest = current();
        // Called only for its check, before the id can reach the manifest.
        uuid(session.id);
        constexpr const char* foreign = "This cloud session does not belong to the saved recording. Original files were kept.";
        if (!sameRecording(manifest, session)) refuse(foreign);
        if (manifest.sessionID) {
            if (*manifest.sessionID != session.id) refuse(foreign);
            return;
        }
        manifest.sessionID = session.id;
        commit(std::move(manifest));
    };
    co_await m_queue->run(std::move(work));
}

// Opens the capture writer only for a bound recording that is still taking audio. A seal alone is
// enough to refuse, because audio added later would no longer match the saved upload plan.
QCoro::Task<std::unique_ptr<CaptureAudioJournal>> CloudRecordJournal::beginCapture() {
    auto work = [this] {
        const CloudRecordManifest manifest = current();
        if (!manifest.sessionID || manifest.remoteOnly || manifest.seal || manifest.closeInputRequested || manifest.inputClosed
            || manifest.cancellationRequested || manifest.cancelled)
            refuse("This cloud recording is no longer accepting audio. Start a new session or recover its saved source.");
        CloudRecordFiles::directory(m_audioDirectory, true);
        // The capture files are keyed by the local id, not the service's session id; sealNow() and
        // waveNow() must pass the same one to read them.
        return std::make_unique<CaptureAudioJournal>(m_audioDirectory, QUuid::fromString(m_localID), manifest.language);
    };
    co_return co_await m_queue->run(std::move(work));
}

// Cuts the saved PCM into parts and stores the plan. A repeated call with unchanged audio returns
// the stored plan, so the part ids already given to the service stay valid.
CloudRecordManifest CloudRecordJournal::sealNow() const {
    CloudRecordManifest manifest = current();
    if (!manifest.sessionID || manifest.cancellationRequested) refuse("This recording cannot be submitted. Its audio was kept.");
    checkAudio(m_audioDirectory);
    // Held to the end: no capture may write "source.pcm" while it is cut.
    const auto lease = CaptureAudioJournal::acquireRecovery(m_audioDirectory);
    const QUuid session = QUuid::fromString(m_localID);
    const CaptureAudioCheckpoint checkpoint = CaptureAudioJournal::readCheckpoint(m_audioDirectory, session, true);
    // With at least one byte the loop below runs at least once, so a new seal has at least one
    // part.
    if (checkpoint.bytes < 1) refuse("No audio was saved for this recording. No empty note was submitted.");
    // An existing plan is never recut. Length and digest must both match the checkpoint, otherwise
    // its ranges would describe other audio.
    if (manifest.seal) {
        if (manifest.seal->bytes == checkpoint.bytes && manifest.seal->sha256 == checkpoint.sha256) return manifest;
        refuse("The recording changed after its upload plan was saved. Its source was kept.");
    }

    CloudRecordSeal seal{checkpoint.bytes, checkpoint.sha256, {}};
    // The ranges touch without gaps, and only the last may be shorter. If partPCMBytes were 1000
    // and the checkpoint held 2500 bytes, the parts would be [0, 1000), [1000, 2000) and [2000,
    // 2500).
    for (qint64 start = 0; start < checkpoint.bytes; start += partPCMBytes) {
        const qint64 end = std::min(start + partPCMBytes, checkpoint.bytes);
        const QString pcm = CaptureAudioJournal::savedRangeSHA256(m_audioDirectory, session, start, end);
        const QByteArray bytes = partWave(m_audioDirectory, session, start, end, pcm);
        // The ordinal is the number of parts already in the plan, so it starts at 0 and equals the
        // index that waveNow() uses. The random id is created once here and kept through the
        // commit.
        CloudVoiceSourceManifest part(QUuid::createUuid().toString(QUuid::WithoutBraces), std::ssize(seal.parts), bytes);
        // Only the description and range go into the plan. The WAV bytes are dropped after each
        // turn and rebuilt on request.
        seal.parts.push_back({std::move(part), start, end, pcm});
    }
    manifest.seal = std::move(seal);
    commit(std::move(manifest));
    // The manifest was moved into commit(), so the result is read back, with its raised revision.
    return current();
}

QCoro::Task<CloudRecordManifest> CloudRecordJournal::seal() {
    auto work = [this] { return sealNow(); };
    co_return co_await m_queue->run(std::move(work));
}

// Rebuilds one part from the saved PCM, under the same lease as sealing. It needs a seal, an
// ordinal from 0 to the part count minus one, and no requested cancellation.
QByteArray CloudRecordJournal::waveNow(qint64 ordinal) const {
    const CloudRecordManifest manifest = current();
    if (!manifest.seal || ordinal < 0 || ordinal >= std::ssize(manifest.seal->parts) || manifest.cancellationRequested)
        refuse(couldNotOpen);
    checkAudio(m_audioDirectory);
    const auto lease = CaptureAudioJournal::acquireRecovery(m_audioDirectory);
    const QUuid session = QUuid::fromString(m_localID);
    const CaptureAudioCheckpoint checkpoint = CaptureAudioJournal::readCheckpoint(m_audioDirectory, session, true);
    // The whole source is compared before any part is cut: a change elsewhere in the stream also
    // blocks this part.
    if (checkpoint.bytes != manifest.seal->bytes || checkpoint.sha256 != manifest.seal->sha256)
        refuse("The saved source no longer matches its upload boundary. It was kept on this computer.");
    const CloudRecordPart& part = manifest.seal->parts[static_cast<std::size_t>(ordinal)];
    QByteArray bytes = partWave(m_audioDirectory, session, part.startByte, part.endByte, part.pcmSHA256);
    // The rebuilt WAV is checked against the description saved at sealing before it is handed out.
    part.manifest.validate(bytes);
    return bytes;
}

QCoro::Task<QByteArray> CloudRecordJournal::wave(qint64 ordinal) {
    auto work = [this, ordinal] { return waveNow(ordinal); };
    co_return co_await m_queue->run(std::move(work));
}

// Records the service's receipt for one part. The part is found by its source id, then every other
// detail must agree with the plan.
QCoro::Task<void> CloudRecordJournal::markVerified(CloudVoiceSource source) {
    auto work = [this, source] {
        CloudRecordManifest manifest = current();
        constexpr const char* mismatch = "The verification receipt does not match this recording. Its source was kept.";
        if (!manifest.seal) refuse(mismatch);
        const auto& parts = manifest.seal->parts;
        const auto part =
            std::find_if(parts.begin(), parts.end(), [&](const CloudRecordPart& p) { return p.manifest.sourceId == source.id; });
        if (part == parts.end()) refuse(mismatch);
        // The sample count is checked against the PCM range at two bytes a sample: a range of
        // 48,000 bytes needs a count of 24,000. A receipt without a count is refused.
        const bool matches = manifest.sessionID && source.sessionId == *manifest.sessionID && source.isVerified()
                             && source.ordinal == part->manifest.ordinal && source.byteLength == part->manifest.byteLength
                             && source.sha256 == part->manifest.sha256 && source.contentType == QLatin1String("audio/wav")
                             && source.sampleCount && *source.sampleCount == (part->endByte - part->startByte) / 2;
        if (!matches) refuse(mismatch);
        // A repeated receipt passes the same checks but adds no second entry and causes no write.
        if (manifest.verifiedSourceIDs.contains(source.id)) return;
        manifest.verifiedSourceIDs.append(source.id);
        commit(std::move(manifest));
    };
    co_await m_queue->run(std::move(work));
}

// Stores the wish to close the input; inputClosed is set separately, by observe(), once the
// service reports a later state.
QCoro::Task<void> CloudRecordJournal::requestInputClosure() {
    auto work = [this] {
        CloudRecordManifest manifest = current();
        QSet<QString> parts;
        if (manifest.seal)
            for (const CloudRecordPart& part : manifest.seal->parts) parts.insert(part.manifest.sourceId);
        const QSet<QString> verified(manifest.verifiedSourceIDs.begin(), manifest.verifiedSourceIDs.end());
        // Sets are compared, so receipts may arrive in any order, but one missing part refuses the
        // request. The seal needs its own test: without one, two empty sets would count as equal.
        if (!manifest.seal || manifest.cancellationRequested || verified != parts)
            refuse("Every audio part must be verified before transcription can start.");
        if (manifest.closeInputRequested) return;
        manifest.closeInputRequested = true;
        commit(std::move(manifest));
    };
    co_await m_queue->run(std::move(work));
}

// Folds a state reported by the service into the journal. Flags are only ever set here, never
// cleared, so a late "capturing" does not reopen a closed input.
QCoro::Task<void> CloudRecordJournal::observe(CloudVoiceSession session) {
    auto work = [this, session] {
        CloudRecordManifest manifest = current();
        if (!manifest.sessionID || *manifest.sessionID != session.id || !sameRecording(manifest, session))
            refuse("The service returned a different recording.");
        const CloudRecordManifest before = manifest;
        if (session.state == QLatin1String("cancelled")) {
            // A session cancelled elsewhere also counts as requested here, so the checks that look
            // only at cancellationRequested hold.
            manifest.cancellationRequested = true;
            manifest.cancelled = true;
        } else if (session.state != QLatin1String("capturing")) {
            // An unknown state throws before the commit and leaves the journal as it was. Any
            // known state other than "capturing" and "cancelled" means the input is closed.
            if (!cloudrecord::isSessionState(session.state))
                refuse("This recording uses a newer cloud state. Update the app to continue; its source was kept.");
            manifest.inputClosed = true;
        }
        // Polling an unchanged session writes nothing and keeps the revision.
        if (manifest != before) commit(std::move(manifest));
    };
    co_await m_queue->run(std::move(work));
}

// One-way, and possible before a session is bound. Afterwards capture, sealing, part rebuilds,
// input closure and "resume" are refused, while "undo" is still accepted.
QCoro::Task<void> CloudRecordJournal::requestCancellation() {
    auto work = [this] {
        CloudRecordManifest manifest = current();
        if (manifest.cancellationRequested) return;
        manifest.cancellationRequested = true;
        commit(std::move(manifest));
    };
    co_await m_queue->run(std::move(work));
}

// Returns the journaled request with the same kind, batch and generation, or adds one. Asking
// twice to resume from generation 3 gives the same operationID, while generation 4 gets a new one.
CloudRecordAction CloudRecordJournal::prepareAction(const QString& kind, const std::optional<QString>& batchID,
                                                    const std::optional<qint64>& expectedGeneration) const {
    CloudRecordManifest manifest = current();
    if (!manifest.sessionID || (kind == QLatin1String("resume") && manifest.cancellationRequested))
        refuse("This recording cannot be continued.");
    // Looked up before the limit is tested, so a full journal still returns its known requests,
    // completed ones included.
    for (const CloudRecordAction& action : manifest.actions)
        if (action.kind == kind && action.batchID == batchID && action.expectedGeneration == expectedGeneration) return action;
    if (std::ssize(manifest.actions) >= maximumActions) refuse("This recording has reached its action journal limit.");
    CloudRecordAction action{kind, QUuid::createUuid().toString(QUuid::WithoutBraces), batchID, expectedGeneration, false};
    manifest.actions.push_back(action);
    // Committed before it is returned, so the operationID is stored before a caller can use it.
    commit(std::move(manifest));
    return action;
}

QCoro::Task<CloudRecordAction> CloudRecordJournal::prepareResume(qint64 expectedGeneration) {
    auto work = [this, expectedGeneration] {
        // Both ends are allowed: 0 and maximumGeneration itself pass.
        if (expectedGeneration < 0 || expectedGeneration > maximumGeneration)
            refuse("This recording has reached its continuation limit.");
        return prepareAction(QStringLiteral("resume"), std::nullopt, expectedGeneration);
    };
    co_return co_await m_queue->run(std::move(work));
}

QCoro::Task<CloudRecordAction> CloudRecordJournal::prepareUndo(QString batchID) {
    auto work = [this, batchID] {
        if (!cloudrecord::isBatchID(batchID)) refuse(couldNotOpen);
        return prepareAction(QStringLiteral("undo"), batchID, std::nullopt);
    };
    co_return co_await m_queue->run(std::move(work));
}

// Marks a journaled request as done. An unknown id is refused, and a second completion changes
// nothing.
QCoro::Task<void> CloudRecordJournal::completeAction(QString operationID) {
    auto work = [this, operationID] {
        CloudRecordManifest manifest = current();
        const auto action = std::find_if(manifest.actions.begin(), manifest.actions.end(),
                                         [&](const CloudRecordAction& a) { return a.operationID == operationID; });
        if (action == manifest.actions.end()) refuse(couldNotOpen);
        if (action->completed) return;
        // The iterator points into the local manifest, so this edits the copy that is committed
        // next.
        action->completed = true;
        commit(std::move(manifest));
    };
    co_await m_queue->run(std::move(work));
}

} // namespace vellora
