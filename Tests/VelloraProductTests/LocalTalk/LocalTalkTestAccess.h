/*
 * Brings a local talk coordinator into a chosen phase by writing its private fields to match rows
 * in the store and a real audio journal. A session has to be shown first; begin() then opens the
 * epoch, and speak() and receive() read session and epoch back from the coordinator. Audio events
 * pass from the source into a LocalTalkEventStream, and a task takes them out one at a time for
 * receive(), which updates the store, the transcription queue and the pump. The free helpers
 * supply the tone and the signed-out notes model that such tests are built on.
 */
#pragma once

#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraCaptureIntegration/CaptureRecoveryLease.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraCloudIntegration/SessionStorage.h"
#include "VelloraProduct/Models/LocalTalk/LocalTalkCoordinator.h"
#include "VelloraProduct/Models/LocalTalk/LocalTalkEventStream.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Models/Organization/LocalOrganizationWorker.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraSupport/Error.h"

#include "TestSupport.h"

#include <QDir>
#include <QtEndian>
#include <cmath>
#include <QPointer>
#include <QUuid>

namespace vellora::test {

// `frames` frames of a loud 24 kHz mono 16-bit tone, continuing from frame
// `first`: consecutive calls write one continuous tone.
inline QByteArray talkToneFrames(qint64 frames, qint64 first = 0) {
    // Two bytes per frame, so frame i lies at byte 2 * i; the buffer is sized up front and filled
    // in place.
    QByteArray out(frames * 2, '\0');
    for (qint64 i = 0; i < frames; ++i) {
        // The angle comes from the absolute frame first + i, not from i, which keeps the wave free
        // of a jump between two calls. The peak is 0.4 * 32767, about 13107, well inside qint16.
        const double v = 0.4 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(first + i) / 24'000.0);
        qToLittleEndian<qint16>(static_cast<qint16>(std::lround(v * 32767.0)), out.data() + 2 * i);
    }
    return out;
}

// Rounds to whole frames: 0.5 seconds gives 12000 frames, or 24000 bytes. `first` counts frames,
// so a caller holding a byte offset halves it.
inline QByteArray talkTone(double seconds, qint64 first = 0) { return talkToneFrames(std::llround(seconds * 24'000), first); }

// A vault that never holds an account.
class NoTalkAccount final : public SessionStorage {
public:
    std::optional<QString> credential() const override { return std::nullopt; }
    std::optional<AccountSession> restore() override { return std::nullopt; }
    // Drops the session, so a restore() after a save() still finds none.
    void save(const AccountSession&) override {}
    void clear() override {}
};

// A signed-out notes model whose service is unreachable, keeping its local
// library in `libraryFolder`; with `cloud` the cloud library is the one open.
inline std::unique_ptr<NotesModel> localNotesModel(const QString& libraryFolder, SpeechSetup speech = {}, bool cloud = false) {
    // The address is loopback, so a request a test does make stays on this machine.
    const ServiceConfiguration configuration(QStringLiteral("http://127.0.0.1:1/api/v1/"),
                                             ServiceConfiguration::developmentBundleID, true);
    return std::make_unique<NotesModel>(ProductService(configuration, std::make_shared<NoTalkAccount>()), libraryFolder, cloud,
                                        BillingFollowUp::standard(nullptr), AccountCheckRetry::standard(), NotesPlatform{},
                                        std::move(speech));
}

} // namespace vellora::test

namespace vellora {

// Enters the phases that no operation of the application reaches, filling
// what a start would fill, and reads and sets the coordinator's private
// fields. Test code only.
class LocalTalkTestAccess {
public:
    using Phase = LocalTalkCoordinator::Phase;

    // Keeps a plain reference, so the coordinator must outlive this object. It has no state of its
    // own and can be made afresh for a single call, as the event task does.
    explicit LocalTalkTestAccess(LocalTalkCoordinator& talk) : m_talk(talk) {}

    // A new local talk session in the library, shown by the coordinator.
    VoiceSession showNewSession() {
        LocalNotesStore& store = m_talk.store();
        const QString revision = store.currentVoiceInstructions().id;
        const VoiceSession session = store.createVoiceSession(QUuid::createUuid(), VoiceSessionMode::talk, revision);
        m_talk.m_session = session;
        test::runTask(m_talk.refresh());
        return session;
    }

    // What a start fills for the shown session: its ownership, an active
    // epoch over a real journal in the epoch's folder and, with `audio`, the
    // source made by the coordinator's audio factory (started) whose events
    // an event task takes like a conversation would (turns reserved at speech
    // onsets, ranges stored and queued for transcription at their end). Then
    // the phase becomes `phase`.
    std::shared_ptr<CaptureAudioJournal> begin(Phase phase, bool audio = true, const QString& language = QStringLiteral("en")) {
        LocalNotesStore& store = m_talk.store();
        // Needs a shown session, since m_session is dereferenced here; showNewSession() provides
        // one.
        const QString sessionID = m_talk.m_session->id;
        const QString epochID = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString owner = QUuid::createUuid().toString(QUuid::WithoutBraces);
        VoiceTalkEpoch epoch = store.beginTalkEpoch(sessionID, epochID, owner, language, newID());
        // The activation passes the revision that beginTalkEpoch() returned, and its result
        // replaces `epoch`, so m_epoch holds the activated state with the revision that goes with
        // it.
        epoch = store.applyTalkEpochEvent(sessionID, epochID, owner, newID(), epoch.revision, VoiceTalkEpochChange::activate());
        m_talk.m_epoch = epoch;
        const QString folder = m_talk.sourceDirectory(sessionID, epochID);
        auto journal = std::make_shared<CaptureAudioJournal>(folder, QUuid::fromString(epochID), language);
        // The lease is taken on the session's folder (no epoch ID given), not on the epoch's, and
        // lasts as long as m_sessionLease keeps it.
        m_talk.m_sessionLease = CaptureAudioJournal::acquireSessionOwnership(m_talk.sourceDirectory(sessionID, std::nullopt));
        m_talk.m_phase = phase;
        if (audio) {
            // Shared by the event task and the source's handler, so the stream stays alive
            // whichever of the two ends first.
            auto events = std::make_shared<LocalTalkEventStream>();
            m_talk.m_events = events;
            m_talk.m_eventTask =
                TaskHandle::start([talk = QPointer<LocalTalkCoordinator>(&m_talk), events](std::stop_token) -> QCoro::Task<> {
                    for (;;) {
                        QCoro::Task<std::optional<TalkAudioEvent>> next = events->next();
                        const std::optional<TalkAudioEvent> event = co_await std::move(next);
                        // Checked after the wait because the coordinator may be destroyed during
                        // it, which turns the QPointer null. An empty event means the stream has
                        // ended.
                        if (!event || !talk) co_return;
                        // The next event is taken when this one is done, so a speech start has
                        // reserved its turn before the range event looks that turn up.
                        co_await LocalTalkTestAccess(*talk).receive(*event);
                    }
                });
            // The handler just puts the event into the stream; the store is written by the event
            // task, not inside the source's callback.
            std::unique_ptr<TalkAudioSession> source = m_talk.m_audioFactory(
                journal, QUuid::fromString(epochID), [events](const TalkAudioEvent& event) { events->yield(event); });
            m_talk.m_audio = std::move(source);
            // Started last: the stream and the task that empties it are already in place for
            // events sent during the start.
            test::runTask(m_talk.m_audio->start());
        }
        // Comes after the fields are filled, so whoever reacts to it sees the finished state.
        m_talk.announce();
        return journal;
    }

    // A spoken turn written straight into the running conversation's
    // journal: `seconds` of tone appended and committed, the turn reserved
    // and its range stored; the turn is left `transcribing`.
    VoiceTalkTurn speak(CaptureAudioJournal& journal, double seconds) {
        LocalNotesStore& store = m_talk.store();
        const VoiceTalkEpoch epoch = *m_talk.m_epoch;
        const QString sessionID = m_talk.m_session->id;
        // Taken before the append, as a byte offset. After a first turn of 0.5 seconds it is
        // 24000, and start / 2 makes the tone go on at frame 12000.
        const qint64 start = journal.appendedBytes();
        journal.append(test::talkTone(seconds, start / 2));
        // The checkpoint has to come before the range is built: its byte count serves as the end
        // of the range, and the range's hash is taken over committed bytes.
        const CaptureAudioCheckpoint committed = journal.forceCheckpoint();
        const QString turnID = newID();
        const VoiceTalkTurn reserved = store.reserveTalkAudioTurn(sessionID, turnID, epoch.id, epoch.ownerToken, start, newID());
        // The range carries two hashes: one over this turn's bytes, one belonging to the whole
        // checkpoint. For one second of tone in an empty journal, start is 0 and both the end and
        // the checkpoint are 48000.
        const VoiceTalkAudioRange range{start,           committed.bytes,  journal.committedRangeSHA256(start, committed.bytes),
                                        committed.bytes, committed.sha256, QStringLiteral("silence")};
        return store.applyTalkTurnEvent(sessionID, turnID, newID(), reserved.revision,
                                        VoiceTalkTurnChange::audioRange(range, epoch.ownerToken));
    }

    // Takes one audio event as a running conversation does.
    QCoro::Task<> receive(TalkAudioEvent event) {
        LocalNotesStore& store = m_talk.store();
        const QString sessionID = m_talk.m_session->id;
        // A reference into the coordinator's field, last used before the co_await on refresh()
        // below; do not use it after that, as m_epoch may have changed meanwhile.
        const VoiceTalkEpoch& epoch = *m_talk.m_epoch;
        // A store error is turned into a delivery failure here; if it escaped, it would end the
        // event loop in begin() and later events would go untaken.
        try {
            if (const auto* start = std::get_if<TalkSpeechStart>(&event.payload)) {
                m_talk.m_speechActive = true;
                // Reserved under the ID the source chose, by which the later range event finds the
                // turn again.
                store.reserveTalkAudioTurn(sessionID, start->id, epoch.id, epoch.ownerToken, start->startByte, newID());
            } else if (const auto* range = std::get_if<TalkAudioRange>(&event.payload)) {
                m_talk.m_speechActive = false;
                // Read again for its current revision, because the reservation happened while an
                // earlier event was handled.
                const VoiceTalkTurn turn = store.talkTurn(sessionID, range->id);
                const VoiceTalkAudioRange saved{range->startByte,       range->endByte,          range->rangeSHA256,
                                                range->checkpointBytes, range->checkpointSHA256, rawValue(range->reason)};
                store.applyTalkTurnEvent(sessionID, range->id, newID(), turn.revision,
                                         VoiceTalkTurnChange::audioRange(saved, epoch.ownerToken));
                // Queued after the range is stored, so a failed write leaves no turn in the queue
                // without audio; the pump is kicked last, once the queue and the refreshed state
                // are ready.
                m_talk.m_pendingASR.append(range->id);
                co_await m_talk.refresh();
                m_talk.kickPump();
            } else if (const auto* meter = std::get_if<TalkMeter>(&event.payload)) {
                m_talk.m_level = meter->level;
            } else if (const auto* failure = std::get_if<TalkFailure>(&event.payload)) {
                m_talk.m_deliveryLatch->fail(failure->message);
            }
        } catch (const std::exception& error) {
            m_talk.m_deliveryLatch->fail(sentenceOf(error));
        }
        m_talk.announce();
    }

    // ---- Fields ------------------------------------------------------------------------
    QStringList& pendingASR() { return m_talk.m_pendingASR; }
    bool& needsOrganization() { return m_talk.m_needsOrganization; }
    bool& needsSpeechPrewarm() { return m_talk.m_needsSpeechPrewarm; }
    bool& speechActive() { return m_talk.m_speechActive; }
    bool& refreshFailedOrganization() { return m_talk.m_refreshFailedOrganization; }
    bool& working() { return m_talk.m_working; }
    bool stopWasInterrupted() const { return m_talk.m_stopWasInterrupted; }
    std::shared_ptr<LocalOrganizationWorker>& worker() { return m_talk.m_worker; }
    std::shared_ptr<TalkAudioSession>& audio() { return m_talk.m_audio; }
    std::optional<VoiceTalkEpoch>& epoch() { return m_talk.m_epoch; }
    std::shared_ptr<CaptureRecoveryLease>& sessionLease() { return m_talk.m_sessionLease; }
    LocalTalkDeliveryLatch& deliveryLatch() { return *m_talk.m_deliveryLatch; }
    bool hasPumpTask() const { return m_talk.m_pumpTask.has_value(); }
    bool hasBackground() const { return m_talk.m_background.has_value(); }
    bool finishRuns() const { return m_talk.m_finalizer.hasActiveRun(); }
    void setPhase(Phase phase) {
        m_talk.m_phase = phase;
        m_talk.announce();
    }
    void setSeconds(double seconds) { m_talk.m_seconds = seconds; }
    void setTranscriber(LocalTalkCoordinator::Transcriber transcriber) { m_talk.m_transcribeTalk = std::move(transcriber); }
    void setRecovery(LocalTalkCoordinator::RecoveryPreparation prepare) { m_talk.m_prepareRecovery = std::move(prepare); }
    const TalkAudioFactory& audioFactory() const { return m_talk.m_audioFactory; }
    const LocalTalkCoordinator::MicrophoneAccess& microphoneAccess() const { return m_talk.m_microphoneAccess; }

    // ---- Private operations ------------------------------------------------------------
    void refresh() { test::runTask(m_talk.refresh()); }
    // Static, as it works from a library and a session ID and needs no coordinator.
    static LocalTalkCoordinator::Reading read(LocalNotesStore& library, const QString& sessionID) {
        return LocalTalkCoordinator::read(library, sessionID);
    }
    void kickPump() { m_talk.kickPump(); }
    QString sourceDirectory(const QString& sessionID, const std::optional<QString>& epochID) const {
        return m_talk.sourceDirectory(sessionID, epochID);
    }
    QCoro::Task<VoiceTalkTurn> changeTurn(const QString& turnID, const VoiceTalkTurnChange& change) {
        return m_talk.changeTurn(turnID, change);
    }
    // Completes when the pump task (if any) has ended.
    QCoro::Task<> pumpEnded() {
        // Without a pump task it completes at once.
        if (!m_talk.m_pumpTask) co_return;
        const TaskHandle& task = *m_talk.m_pumpTask;
        // The task to wait for is taken before suspending, so m_pumpTask is not touched again
        // after the wait, when it may have been reset.
        QCoro::Task<> ended = task.finished();
        co_await std::move(ended);
    }

private:
    // 36 characters without braces, a form that QUuid::fromString() also reads, as begin() does
    // with the epoch ID.
    static QString newID() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

    LocalTalkCoordinator& m_talk;
};

} // namespace vellora
