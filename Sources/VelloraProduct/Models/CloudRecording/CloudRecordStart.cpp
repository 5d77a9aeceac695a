/*
 * Takes a cloud recording from the start request to live capture. start() passes its gates in a
 * fixed order: leftover sessions and availability, client, microphone permission, record on disk,
 * service session, manifest; only then does the phase become capturing and the clock start. Where
 * it goes on after an await, it first checks that the model still exists and then that its
 * operation is still current, since either can change while it is suspended. Errors go to
 * startFailed(), which picks the status text and may offer local recording. The session's change
 * callback feeds liveChanged(), which asks for a stop when the connection is lost.
 */
#include "VelloraProduct/Models/CloudRecording/CloudRecordModel.h"

#include "VelloraCaptureIntegration/AudioRouteSnapshot.h"
#include "VelloraProduct/Models/CloudRecording/CloudRecordErrors.h"
#include "VelloraProduct/Models/CloudRecording/CloudRecordTalkEngine.h"
#include "VelloraProduct/Models/CloudVoice/CloudVoiceOpenSessions.h"
#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraSupport/DetachedWork.h"

#include <QDir>
#include <QLocale>
#include <chrono>

namespace vellora {

using namespace Qt::StringLiterals;
using namespace cloudrecord;

namespace {

// Begins with a space because it is appended straight to a finished sentence.
const QString offerLocal = u" Record on this computer instead; it stays free and works offline."_s;

// Keeps a missing answer apart from a refusal in the log: nullopt reads "unknown", not "false".
QString enabledText(const std::optional<bool>& enabled) {
    if (!enabled) return u"unknown"_s;
    return *enabled ? u"true"_s : u"false"_s;
}

} // namespace

// Needs a non-null m_config.peerFactory, which is dereferenced here; start() refuses earlier when
// there is none.
std::shared_ptr<CloudTranscriptionSession> CloudRecordModel::makeSession(const VoiceCloudClient& client) {
    CloudTranscriptionSession::Configuration config{client, *m_config.peerFactory, m_config.now};
    config.connectTimeout = 20;
    config.finalTurnTimeout = 3;
    config.firstEventGrace = m_config.firstEventGrace;
    config.settleInterval = m_config.settleInterval;
    config.settleAttempts = int(m_config.settleAttempts);
    config.closeRetryDelays = m_config.closeRetryDelays;
    config.conflictRetryDelays = m_config.conflictRetryDelays;
    config.interruptionGrace = m_config.interruptionGrace;
    config.peerCloseBound = 5;
    config.identifierField = u"event_id"_s;
    // Passed by address: the ledger stays with the voice work and has to outlive the session that
    // uses it.
    config.ledger = &m_work.openCloudVoice();
    config.account = CloudTranscriptionSession::Account{client.identity().tenantID(), client.identity().userID()};
    config.continuousSleep = m_config.sessionContinuousSleep;
    config.monotonicSleep = m_config.sessionMonotonicSleep;
    // Deleted from the event loop: a flow may drop it inside its own callback.
    return std::shared_ptr<CloudTranscriptionSession>(new CloudTranscriptionSession(std::move(config)),
                                                      [](CloudTranscriptionSession* s) { s->deleteLater(); });
}

// The account's cloud access is settled before the permission request, so an account that is
// refused is not asked for its microphone.
QCoro::Task<> CloudRecordModel::start() {
    if (!canStart()) co_return;
    // Guarded handle: when it tests false after an await, the model is gone and no member may be
    // touched.
    Self self(this);
    loadPreferences();
    savePreferences();
    // Cleared before the first await, so a stop that arrives at a later suspension is kept until
    // the checks further down read it.
    m_stopRequested = false;
    m_state.fallbackToLocalAvailable = false;
    setPhase(Phase::preparing, u"Waiting for microphone access…"_s);
    // The token returned here stands for this start. Once current() rejects it, another selection
    // or account state has taken over and the start gives way through abandon().
    const Operation operation = co_await resetSelection();
    if (!self) co_return;
    const auto startedAt = std::chrono::steady_clock::now();
    m_log.notice("Cloud Record start requested: language=", Public(m_state.language),
                 " microphonePermission=", Public(AudioRouteSnapshot::permissionStatus()));
    setStatus(u"Checking cloud transcription for your account…"_s);

    // The local shared pointer keeps the engine alive across the awaits even if the model is
    // destroyed meanwhile.
    const std::shared_ptr<CloudRecordTalkEngine> talk = m_talk;
    co_await talk->finishOpenSessions();
    if (!self) co_return;
    if (!current(operation)) co_return abandon(operation);
    co_await talk->refreshAvailability(true);
    if (!self) co_return;
    if (!current(operation)) co_return abandon(operation);

    const std::optional<bool> enabled = talk->cloudVoiceEnabled();
    const std::optional<VoiceCloudAvailability> availability = talk->serviceAvailability();
    // Comparing the optional with true blocks both false and nullopt. The availability must be
    // present as well, since it is dereferenced below.
    if (enabled != true || !availability) {
        m_state.fallbackToLocalAvailable = true;
        // Only a definite false earns the "not switched on" text. With nullopt, or true without an
        // availability, the engine's own problem is shown, or a general sentence if it has none.
        if (enabled == false)
            setPhase(Phase::attention, u"Cloud transcription is not switched on for your account yet, so nothing was "
                                       u"recorded or billed."_s
                                           + offerLocal);
        else
            setPhase(Phase::attention, talk->availabilityProblem().value_or(u"Could not reach Vellora."_s) + offerLocal);
        m_log.error("Cloud Record start blocked before the microphone: enabled=", Public(enabledText(enabled)));
        co_await refreshHistory();
        co_return;
    }
    // Sent through startFailed() so that a refusal known in advance gets the same text and local
    // offer as one returned while opening the session.
    if (const std::optional<VoiceCloudFailure> refused = availability->refusal(VoiceCloudAvailability::Kind::transcription)) {
        m_log.error("Cloud Record start refused by availability: code=", Public(refused->code().value_or(QString())));
        const std::exception_ptr refusedError = std::make_exception_ptr(*refused);
        co_await startFailed(refusedError, operation);
        co_return;
    }

    std::optional<VoiceCloudClient> made;
    // C++ allows no co_await inside a catch handler, so the error is stored here and handled after
    // the block. The same pattern is used for the record, the session and the manifest below.
    std::exception_ptr clientError;
    try {
        made.emplace(liveClient());
    } catch (...) {
        clientError = std::current_exception();
    }
    if (clientError) {
        co_await startFailed(clientError, operation);
        co_return;
    }
    const VoiceCloudClient client = *made;
    // Read before the permission wait, so the record gets the language, folder and time as they
    // stood before the user answered the prompt.
    const QString language = m_state.language;
    const QString root = m_root;
    const QDateTime recordingDate = now();
    // A copy, because the callable must outlive its suspended coroutine even if the model and its
    // configuration go away.
    const std::function<QCoro::Task<bool>()> permission = m_config.microphonePermission;
    const bool granted = co_await permission();
    if (!self) co_return;
    if (!granted) {
        // The refusal is shown only while this start is still the current one; otherwise the
        // message would land on whatever replaced it.
        if (current(operation)) {
            const std::exception_ptr denied =
                std::make_exception_ptr(refusal(u"Allow Vellora microphone access in Settings, then try recording again."_s));
            co_await startFailed(denied, operation);
        } else {
            abandon(operation);
        }
        co_return;
    }
    if (!current(operation)) co_return abandon(operation);
    if (!m_config.peerFactory) {
        const std::exception_ptr missing = std::make_exception_ptr(
            refusal(u"This build of Vellora cannot transcribe in the cloud: the cloud voice engine is missing."_s));
        co_await startFailed(missing, operation);
        co_return;
    }
    // Neither a record nor a session exists yet, so going back to ready is all the cleanup a stop
    // needs here.
    if (m_stopRequested) {
        setPhase(Phase::ready, u"Recording stopped before the microphone started."_s);
        co_return;
    }
    setStatus(u"Connecting to cloud transcription…"_s);

    std::shared_ptr<CloudLiveRecord> record;
    std::exception_ptr creationError;
    try {
        const CloudVoiceIdentity identity = client.identity();
        // Captures values only: the work runs away from the model's thread and must not reach into
        // the model.
        auto create = [root, identity, language, recordingDate] {
            return std::shared_ptr<CloudLiveRecord>(CloudLiveRecord::create(root, identity, language, recordingDate));
        };
        record = co_await detachedWork(QThread::HighPriority, std::move(create));
    } catch (...) {
        creationError = std::current_exception();
    }
    if (!self) co_return;
    if (creationError) {
        if (current(operation))
            co_await startFailed(creationError, operation);
        else
            abandon(operation);
        co_return;
    }
    m_record = record;

    const std::shared_ptr<CloudTranscriptionSession> session = makeSession(client);
    // From here stop() finds a live session. While the phase is still preparing it just raises
    // m_stopRequested and leaves the closing to this method.
    m_liveSession = session;
    // Holds the guarded model and the token but not the session itself; a shared pointer to it
    // here would make the session keep itself alive.
    session->setOnChange([self, operation] {
        if (self) self->liveChanged(operation);
    });
    QStringList labelNames;
    for (const notes::NoteLabel& label : m_context.labels()) labelNames.push_back(label.name);
    // "auto" becomes an empty list, so no language is named; "de" becomes a list holding just
    // "de".
    const QStringList languages = language == u"auto" ? QStringList() : QStringList{language};
    std::exception_ptr openError;
    try {
        co_await session->open(languages, keywords(labelNames), m_state.instructions);
    } catch (...) {
        openError = std::current_exception();
    }
    if (!self) co_return;
    if (openError) {
        if (!current(operation)) co_return abandon(operation);
        // No session was opened, so the folder made for this start holds no recording. It is
        // removed before startFailed() drops the record and refreshes the history.
        QDir(record->directory()).removeRecursively();
        m_record.reset();
        m_liveSession.reset();
        co_await startFailed(openError, operation);
        co_return;
    }
    // The session did open although this start has been replaced, so it must be closed before the
    // operation is abandoned.
    if (!current(operation)) {
        const QString cancelled = u"cancelled"_s;
        co_await session->stop(0, cancelled);
        if (self) abandon(operation);
        co_return;
    }

    const std::optional<VoiceCloudSession> service = session->session();
    m_state.balance = session->balance();
    m_state.creditsPerMinute = service ? std::optional<qint64>(service->creditsPerMinute) : std::nullopt;
    // The warning needs a known balance and a rate above zero; with either missing, no new warning
    // is worked out.
    if (m_state.creditsPerMinute && *m_state.creditsPerMinute > 0 && session->balance())
        m_state.creditsWarning = creditsWarningFor(*session->balance(), *m_state.creditsPerMinute);
    publish();

    std::optional<CloudLiveRecordManifest> manifest;
    std::exception_ptr updateError;
    try {
        // The record has to name its service session before capture begins. If this write fails,
        // the session is closed and the start ends.
        std::function<void(CloudLiveRecordManifest&)> change = [service](CloudLiveRecordManifest& m) {
            m.sessionID = service ? std::optional<QString>(service->id) : std::nullopt;
            m.expiresAt = service ? std::optional<QString>(service->expiresAt) : std::nullopt;
            m.creditsPerMinute = service ? std::optional<qint64>(service->creditsPerMinute) : std::nullopt;
        };
        manifest = co_await record->update(std::move(change));
    } catch (...) {
        updateError = std::current_exception();
    }
    if (!self) co_return;
    if (updateError) {
        // The record cannot show this session: close it now rather than
        // leave its bill running until the sweep.
        const QString cancelled = u"cancelled"_s;
        co_await session->stop(0, cancelled);
        if (!self) co_return;
        if (current(operation))
            co_await startFailed(updateError, operation);
        else
            abandon(operation);
        co_return;
    }
    // With the live manifest set, the transcript text comes from the live turns, even after the
    // session is released.
    m_state.live = manifest;
    publish();
    emitEvidence(u"transcription-session-opened"_s, {{u"sessionId"_s, service ? service->id : QString()},
                                                     {u"reservedSeconds"_s, service ? service->reservedSeconds : 0},
                                                     {u"creditsPerMinute"_s, service ? service->creditsPerMinute : 0},
                                                     {u"balance"_s, session->balance().value_or(0)},
                                                     {u"expiresAt"_s, service ? service->expiresAt : QString()}});
    // A stop asked for while the session was opening. Unlike the earlier check, there is now a
    // session to close, so it takes the full finishing path without ever entering the capturing
    // phase.
    if (m_stopRequested) {
        const QString cancelled = u"cancelled"_s;
        const std::optional<QString> noFailure;
        co_await finishLive(operation, cancelled, noFailure);
        co_return;
    }
    m_state.seconds = 0;
    m_state.levels.clear();
    // Must come before startClock(), because the clock ends itself at the first tick that finds
    // another phase.
    setPhase(Phase::capturing, u"Recording · Transcribing in the cloud"_s);
    m_log.notice("Cloud Record capturing: session=", Hashed(service ? service->id : QString()), " after ",
                 Public(DiagnosticLog::milliseconds(startedAt)), " ms");
    startClock(operation);
}

// Sorts the error by rethrowing it. sentence(error) is the default status, and only some service
// failures replace it. The awaits stay outside the handlers, and the status is shown only if the
// operation is still current.
QCoro::Task<> CloudRecordModel::startFailed(std::exception_ptr error, Operation operation) {
    Self self(this);
    QString status = sentence(error);
    int failureStatus = 0;
    QString code;
    try {
        std::rethrow_exception(error);
    } catch (const VoiceCloudFailure& failure) {
        failureStatus = failure.status();
        code = failure.code().value_or(QString());
        m_log.error("Cloud Record start failed: status=", Public(failureStatus), " code=", Public(code), " ",
                    ErrorValue(failure, true));
        using Case = VoiceCloudFailure::Case;
        const VoiceCloudFailure::Kind& kind = failure.kind();
        switch (kind.kind) {
        case Case::notEntitled:
        case Case::openSessionLimit:
            m_state.fallbackToLocalAvailable = true;
            break;
        case Case::insufficientCredits:
            // Only figures the failure carries are taken over; a missing one leaves the last known
            // value in place.
            if (kind.balance) m_state.balance = kind.balance;
            if (kind.creditsPerMinute) m_state.creditsPerMinute = kind.creditsPerMinute;
            m_state.fallbackToLocalAvailable = true;
            break;
        case Case::dailyLimit:
            m_state.fallbackToLocalAvailable = true;
            if (!kind.retryAfter) {
                status = u"Your daily cloud voice allowance is used up. Try again later, or record on this computer."_s;
            } else {
                // retryAfter is in seconds and may be fractional: 90.5 becomes 90500 ms, so a
                // failure at 14:00:00 names a time just past 14:01. Only the time of day is shown,
                // not the date.
                const QDateTime after = now().addMSecs(qint64(*kind.retryAfter * 1000)).toLocalTime();
                status = u"Your daily cloud voice allowance is used up. Try again after "_s
                         + QLocale().toString(after.time(), QLocale::ShortFormat) + u", or record on this computer."_s;
            }
            break;
        case Case::notAvailable:
            m_state.fallbackToLocalAvailable = true;
            // The engine is shared with Talk, so the refusal holds there too.
            m_talk->markNotAvailable();
            status = u"Cloud transcription is not switched on for your account yet."_s + offerLocal;
            break;
        case Case::unavailable:
        case Case::providerRejected:
        case Case::offline:
            m_state.fallbackToLocalAvailable = true;
            // These two codes keep their own sentence, which the general "unavailable" text would
            // hide.
            if (code != VoiceCloudFailure::transportUnsupported && code != VoiceCloudFailure::openLost)
                status = u"Cloud voice is unavailable right now."_s + offerLocal;
            break;
        // These keep the default sentence and add no offer of local recording.
        case Case::conflict:
        case Case::rateLimited:
        case Case::other:
        case Case::signedOut:
        case Case::sessionClosed:
        case Case::invalidRequest:
        case Case::invalidResponse:
            break;
        }
    } catch (const std::exception& other) {
        m_log.error("Cloud Record start failed: status=", Public(0), " code= ", ErrorValue(other, describable(other)));
    } catch (...) {}
    publish();
    if (!current(operation)) co_return abandon(operation);
    m_liveSession.reset();
    m_record.reset();
    setPhase(Phase::attention, status);
    co_await refreshHistory();
    (void)self;
}

void CloudRecordModel::liveChanged(const Operation& operation) {
    // Drops a late callback from a replaced operation, or one that arrives after the session was
    // released.
    if (!current(operation) || !m_liveSession) return;
    const CloudTranscriptionSession& session = *m_liveSession;
    m_state.liveTranscript.update(session.turns());
    // Levels are for capture alone, while turns are still taken in during finishing, so late text
    // reaches the transcript.
    if (m_state.phase == Phase::capturing) m_state.levels.push(session.level());
    publish();
    // The phase test keeps a loss during finishing from asking for another stop. The stop is
    // deferred because this code runs inside the session's own callback.
    if (session.phase() == CloudTranscriptionSession::Phase::lost && m_state.phase == Phase::capturing) {
        m_log.error("Cloud Record transcription lost while capturing; finishing from the completed turns");
        stopLater(Self(this), false, true);
    }
}

} // namespace vellora
