/*
 * Coroutines that carry one recording from its journal to the voice service and keep the journal
 * in step with the answers. The public methods hand the shared state to free coroutines, which
 * read the journal, call the client and record each result. Submitting and cancelling both pass
 * through the same admission step, so either can be the first to create the session. A flag in the
 * shared state keeps two admissions or uploads from overlapping, while cancelling and refreshing
 * run without it.
 */
#include "VelloraCloudRecordIntegration/CloudRecordTransfer.h"

#include "VelloraCloudIntegration/CloudVoiceError.h"
#include "VelloraSupport/Cancellation.h"

#include <algorithm>

namespace vellora {

struct CloudRecordTransfer::State {
    std::shared_ptr<CloudRecordJournal> journal;
    CloudVoiceClient client;
    bool active = false;
};

namespace {

using State = CloudRecordTransfer::State;

// Holds `active` for one admit() or submit(); cleared on every way out.
class ActiveGuard {
public:
    // When the flag is already set, the throw leaves the constructor unfinished, so the destructor
    // does not run and the first operation's flag stays set.
    ActiveGuard(State& state, const char* busy) : m_state(state) {
        if (m_state.active) throw CloudVoiceError(QString::fromUtf8(busy));
        m_state.active = true;
    }
    ~ActiveGuard() { m_state.active = false; }
    ActiveGuard(const ActiveGuard&) = delete;
    ActiveGuard& operator=(const ActiveGuard&) = delete;

private:
    State& m_state;
};

// Takes no guard itself: submitWith already holds one when it calls this. A bound session is
// returned without a service call.
QCoro::Task<CloudRecordManifest> admission(std::shared_ptr<State> state) {
    CloudRecordManifest manifest = co_await state->journal->snapshot();
    if (manifest.sessionID) co_return manifest;
    CloudVoiceSession session =
        co_await state->client.create(manifest.createOperationID, manifest.language, manifest.instructions);
    co_await state->journal->bind(std::move(session));
    // Read again, because the manifest taken above has no session ID even after bind().
    co_return co_await state->journal->snapshot();
}

// Sends the cancellation, records the answer and returns the fresh snapshot.
QCoro::Task<CloudVoiceSnapshot> sendCancellation(std::shared_ptr<State> state, QString sessionID) {
    CloudVoiceSession cancelled = co_await state->client.cancel(sessionID);
    co_await state->journal->observe(std::move(cancelled));
    co_return co_await state->client.snapshot(sessionID);
}

QCoro::Task<CloudRecordManifest> admitWith(std::shared_ptr<State> state) {
    const ActiveGuard active(*state, "This recording already has a request in progress.");
    // Awaited here rather than handed on, so the guard lives in this coroutine's frame until
    // admission ends.
    co_return co_await admission(state);
}

QCoro::Task<CloudVoiceSnapshot> submitWith(std::shared_ptr<State> state, std::stop_token stop) {
    const ActiveGuard active(*state, "This recording is already uploading. Its saved source was kept.");
    CloudRecordJournal& journal = *state->journal;
    const CloudRecordManifest admitted = co_await admission(state);
    if (!admitted.sessionID) throw CloudVoiceError(QStringLiteral("The recording has not been admitted yet."));
    const QString sessionID = *admitted.sessionID;
    // A cancellation journaled earlier wins over the upload: no part is sent.
    if (admitted.cancellationRequested) co_return co_await sendCancellation(state, sessionID);

    const CloudVoiceSnapshot service = co_await state->client.snapshot(sessionID);
    co_await journal.observe(service.session);
    // In any other state the service's snapshot is the result, with neither an upload nor a
    // closure.
    if (service.session.state != QLatin1String("capturing")) co_return service;

    std::optional<CloudRecordSeal> seal = admitted.seal;
    if (!seal) seal = (co_await journal.seal()).seal;
    if (!seal) throw CloudVoiceError(QStringLiteral("The recording has no sealed audio yet."));

    for (const CloudRecordPart& part : seal->parts) {
        // Stopping works between parts: a request made during an upload lets that part finish and
        // be recorded, and one made after the last check does not prevent the closure.
        wait::throwIfStopped(stop);
        // Read anew for each part, since cancel() may have run during an await and `admitted`
        // would not show it.
        if ((co_await journal.snapshot()).cancellationRequested) co_return co_await sendCancellation(state, sessionID);
        // Compares with the service's sources as they were before the loop. If it holds parts 1
        // and 2 verified out of 3, those two are just marked in the journal and only part 3 is
        // uploaded; a source present but unverified is sent again.
        const auto held = std::find_if(service.sources.begin(), service.sources.end(), [&](const CloudVoiceSource& source) {
            return source.id == part.manifest.sourceId && source.isVerified();
        });
        if (held != service.sources.end()) {
            co_await journal.markVerified(*held);
            continue;
        }
        QByteArray wave = co_await journal.wave(part.manifest.ordinal);
        CloudVoiceSource uploaded = co_await state->client.upload(sessionID, part.manifest, std::move(wave));
        co_await journal.markVerified(std::move(uploaded));
    }

    co_await journal.requestInputClosure();
    CloudVoiceSession closed = co_await state->client.closeInput(sessionID);
    co_await journal.observe(std::move(closed));
    co_return co_await state->client.snapshot(sessionID);
}

QCoro::Task<CloudVoiceSnapshot> cancelWith(std::shared_ptr<State> state) {
    // Journaled before any service call, so a submit() under way finds the request at its next
    // part. Admission follows because the service cancels by session ID, even if the session must
    // first be created.
    co_await state->journal->requestCancellation();
    const CloudRecordManifest admitted = co_await admission(state);
    if (!admitted.sessionID) throw CloudVoiceError(QStringLiteral("Cloud cancellation is pending. Its saved source was kept."));
    co_return co_await sendCancellation(state, *admitted.sessionID);
}

QCoro::Task<CloudVoiceSnapshot> refreshWith(std::shared_ptr<State> state) {
    const CloudRecordManifest manifest = co_await state->journal->snapshot();
    // Refreshing never creates a session, unlike the other operations.
    if (!manifest.sessionID) throw CloudVoiceError(QStringLiteral("This recording still needs cloud admission."));
    CloudVoiceSnapshot snapshot = co_await state->client.snapshot(*manifest.sessionID);
    co_await state->journal->observe(snapshot.session);
    co_return snapshot;
}

} // namespace

CloudRecordTransfer::CloudRecordTransfer(std::shared_ptr<CloudRecordJournal> journal, CloudVoiceClient client) {
    // Dereferences the journal, so it must not be null, and runs before both arguments are moved
    // into the state.
    if (!(client.identity() == journal->identity()))
        throw CloudVoiceError(QStringLiteral("Sign in to the original account before uploading this recording."), 401);
    m_state = std::make_shared<State>(State{std::move(journal), std::move(client), false});
}

const std::shared_ptr<CloudRecordJournal>& CloudRecordTransfer::journal() const noexcept { return m_state->journal; }

// Each call copies the shared pointer into the coroutine's frame; a coroutine that used `this`
// would depend on the transfer staying alive.
QCoro::Task<CloudRecordManifest> CloudRecordTransfer::admit() { return admitWith(m_state); }
QCoro::Task<CloudVoiceSnapshot> CloudRecordTransfer::submit(std::stop_token stop) { return submitWith(m_state, std::move(stop)); }
QCoro::Task<CloudVoiceSnapshot> CloudRecordTransfer::cancel() { return cancelWith(m_state); }
QCoro::Task<CloudVoiceSnapshot> CloudRecordTransfer::refresh() { return refreshWith(m_state); }

} // namespace vellora
