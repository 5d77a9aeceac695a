#pragma once

#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraCaptureIntegration/CaptureRecoveryLease.h"
#include "VelloraCaptureIntegration/TalkAudioRecords.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraCloudIntegration/SessionStorage.h"
#include "VelloraProduct/Models/LocalTalk/LocalTalkCoordinator.h"
#include "VelloraProduct/Models/LocalTalk/LocalTalkRecovery.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraSessionCore/VoiceTalkEpochChange.h"
#include "VelloraSupport/Error.h"

#include "TestSupport.h"

#include <QCoro/QCoroTimer>
#include <QtEndian>
#include <QUuid>
#include <cmath>
#include <memory>

namespace vellora::test {

// `frames` frames of a loud 24 kHz mono 16-bit tone, continuing from frame
// `first`: consecutive calls write one continuous tone.
inline QByteArray talkToneFrames(qint64 frames, qint64 first = 0) {
    QByteArray out(frames * 2, '\0');
    for (qint64 i = 0; i < frames; ++i) {
        const double v = 0.4 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(first + i) / 24'000.0);
        qToLittleEndian<qint16>(static_cast<qint16>(std::lround(v * 32767.0)), out.data() + 2 * i);
    }
    return out;
}

inline QByteArray talkTone(double seconds, qint64 first = 0) { return talkToneFrames(std::llround(seconds * 24'000), first); }

// A vault that never holds an account.
class NoTalkAccount final : public SessionStorage {
public:
    std::optional<QString> credential() const override { return std::nullopt; }
    std::optional<AccountSession> restore() override { return std::nullopt; }
    void save(const AccountSession&) override {}
    void clear() override {}
};

// A signed-out notes model whose service is unreachable, keeping its local
// library in `libraryFolder`; with `cloud` the cloud library is the one open.
inline std::unique_ptr<NotesModel> localNotesModel(const QString& libraryFolder, SpeechSetup speech = {}, bool cloud = false) {
    const ServiceConfiguration configuration(QStringLiteral("http://127.0.0.1:1/api/v1/"),
                                             ServiceConfiguration::developmentBundleID, true);
    return std::make_unique<NotesModel>(ProductService(configuration, std::make_shared<NoTalkAccount>()), libraryFolder, cloud,
                                        BillingFollowUp::standard(nullptr), AccountCheckRetry::standard(), NotesPlatform{},
                                        std::move(speech));
}

// A new identifier as the store writes them: lower case, without braces.
inline QString newID() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The statuses the conversation shows, each once as it changes, for as long
// as the trail lives.
class StatusTrail : public QObject {
public:
    explicit StatusTrail(LocalTalkCoordinator& talk) {
        QObject::connect(&talk, &LocalTalkCoordinator::changed, this, [this, &talk] {
            if (m_seen.isEmpty() || m_seen.back() != talk.status()) m_seen.append(talk.status());
        });
    }
    const QStringList& seen() const { return m_seen; }

private:
    QStringList m_seen;
};

// How the test's talk sources behave, and what they saw; it outlives them.
struct TalkAudioScript {
    std::optional<QString> stopFailure;
    std::optional<QString> muteFailure;
    // The start waits while it holds.
    bool holdStart = false;
    int stops = 0;
    int made = 0;
    // Of the source made last.
    bool alive = false;
};

// A talk source the test speaks through: what it is told to say is written
// into the epoch's journal, committed and reported as the microphone engine
// reports an utterance (its onset, then its range). It fails to stop or to
// mute as its script says.
class ScriptedTalkAudio final : public TalkAudioSession {
public:
    ScriptedTalkAudio(std::shared_ptr<CaptureAudioJournal> journal, QUuid epochID, EventHandler onEvent,
                      std::shared_ptr<TalkAudioScript> script)
        : m_journal(std::move(journal)), m_epochID(epochID), m_onEvent(std::move(onEvent)), m_script(std::move(script)) {
        ++m_script->made;
        m_script->alive = true;
    }
    ~ScriptedTalkAudio() override { m_script->alive = false; }

    QCoro::Task<> start() override {
        const std::shared_ptr<TalkAudioScript> script = m_script;
        while (script->holdStart) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    }
    QCoro::Task<> stop() override {
        ++m_script->stops;
        if (m_script->stopFailure) throw Error(*m_script->stopFailure);
        co_return;
    }
    QCoro::Task<> setMuted(bool) override {
        if (m_script->muteFailure) throw Error(*m_script->muteFailure);
        co_return;
    }
    QCoro::Task<QUuid> beginPlaybackGeneration() override { co_return QUuid::createUuid(); }
    QCoro::Task<> cancelPlayback(QUuid) override { co_return; }
    QCoro::Task<TalkPlaybackReceipt> play(QByteArray, double, int, QUuid, std::stop_token) override {
        co_return TalkPlaybackReceipt{};
    }

    // `seconds` of tone said as one utterance; returns its turn's identifier.
    QString speak(double seconds) {
        const qint64 start = m_journal->appendedBytes();
        m_journal->append(talkTone(seconds, start / 2));
        const CaptureAudioCheckpoint committed = m_journal->forceCheckpoint();
        const QString id = talkUtteranceID(m_epochID, start);
        send(TalkSpeechStart{id, start});
        send(TalkAudioRange{id, start, committed.bytes, m_journal->committedRangeSHA256(start, committed.bytes), committed.bytes,
                            committed.sha256, TalkUtteranceEnd::silence});
        return id;
    }
    // A delivery failure, as the engine reports one.
    void fail(const QString& message) { send(TalkFailure{message}); }

private:
    template <typename Payload>
    void send(Payload payload) {
        m_onEvent(TalkAudioEvent{++m_sequence, std::move(payload)});
    }

    std::shared_ptr<CaptureAudioJournal> m_journal;
    QUuid m_epochID;
    EventHandler m_onEvent;
    std::shared_ptr<TalkAudioScript> m_script;
    qint64 m_sequence = 0;
};

// What a test builds the coordinator with: its start opens an active epoch
// over a real journal in the epoch's folder and takes the session's
// ownership; its sources are scripted; its transcriber, recovery and
// microphone answer as the test says, any time (none: the application's).
struct TalkRig {
    LocalTalkCoordinator::Transcriber transcriber;
    LocalTalkCoordinator::RecoveryPreparation recovery;
    std::shared_ptr<LocalOrganizationWorker> worker;
    bool holdMicrophone = false;
    bool allowMicrophone = true;
    QString language = QStringLiteral("en");
    const std::shared_ptr<TalkAudioScript> script = std::make_shared<TalkAudioScript>();

    // Of the conversation opened last.
    std::optional<VoiceTalkEpoch> epoch;
    std::shared_ptr<CaptureAudioJournal> journal;
    // Valid while script->alive.
    ScriptedTalkAudio* audio = nullptr;
    int opened = 0;

    // The options over `rig`; `voice` transcribes when the rig has no transcriber.
    static LocalTalkCoordinator::Options options(const std::shared_ptr<TalkRig>& rig, VoiceCaptureModel& voice) {
        LocalTalkCoordinator::Options options;
        options.transcribe = [rig, &voice](QString file, QString language) {
            return rig->transcriber ? rig->transcriber(std::move(file), std::move(language))
                                    : voice.transcribeTalk(std::move(file), std::move(language));
        };
        options.prepareRecovery = [rig](LocalNotesStore& store, QString sessionID) {
            return rig->recovery ? rig->recovery(store, std::move(sessionID))
                                 : LocalTalkRecovery::prepare(store, std::move(sessionID));
        };
        options.microphoneAccess = [rig]() -> QCoro::Task<bool> {
            while (rig->holdMicrophone) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            co_return rig->allowMicrophone;
        };
        options.audioFactory = [rig](std::shared_ptr<CaptureAudioJournal> journal, QUuid epochID,
                                     TalkAudioSession::EventHandler onEvent) -> std::unique_ptr<TalkAudioSession> {
            auto source = std::make_unique<ScriptedTalkAudio>(std::move(journal), epochID, std::move(onEvent), rig->script);
            rig->audio = source.get();
            return source;
        };
        options.worker = rig->worker;
        options.open = [rig](LocalNotesStore& store, VoiceSession session, bool) -> QCoro::Task<LocalTalkOpening> {
            co_return rig->open(store, session);
        };
        return options;
    }

    LocalTalkOpening open(LocalNotesStore& store, const VoiceSession& session) {
        const QString epochID = newID();
        const QString owner = newID();
        VoiceTalkEpoch begun = store.beginTalkEpoch(session.id, epochID, owner, language, newID());
        begun = store.applyTalkEpochEvent(session.id, epochID, owner, newID(), begun.revision, VoiceTalkEpochChange::activate());
        epoch = begun;
        const QString folder = LocalTalkRecovery::sourceDirectory(store.directory(), session.id, epochID);
        journal = std::make_shared<CaptureAudioJournal>(folder, QUuid::fromString(epochID), language);
        ++opened;
        return LocalTalkOpening{
            begun, journal,
            CaptureAudioJournal::acquireSessionOwnership(LocalTalkRecovery::sourceDirectory(store.directory(), session.id))};
    }

    // A spoken turn written straight into the open conversation's journal and
    // store, never reported by the source: `seconds` of tone appended and
    // committed, the turn reserved and its range stored; it is left
    // `transcribing` and the pump does not know it.
    VoiceTalkTurn storeSpokenTurn(LocalNotesStore& store, const QString& sessionID, double seconds) {
        const qint64 start = journal->appendedBytes();
        journal->append(talkTone(seconds, start / 2));
        const CaptureAudioCheckpoint committed = journal->forceCheckpoint();
        const QString turnID = newID();
        const VoiceTalkTurn reserved =
            store.reserveTalkAudioTurn(sessionID, turnID, epoch->id, epoch->ownerToken, start, newID());
        const VoiceTalkAudioRange range{start,           committed.bytes,  journal->committedRangeSHA256(start, committed.bytes),
                                        committed.bytes, committed.sha256, QStringLiteral("silence")};
        return store.applyTalkTurnEvent(sessionID, turnID, newID(), reserved.revision,
                                        VoiceTalkTurnChange::audioRange(range, epoch->ownerToken));
    }
};

// The shown conversation's turn `id`, once the coordinator shows it with its
// saved range.
inline bool showsSavedTurn(const LocalTalkCoordinator& talk, const QString& id) {
    return std::any_of(talk.turns().begin(), talk.turns().end(),
                       [&](const VoiceTalkTurn& turn) { return turn.id == id && turn.audioRange.has_value(); });
}

} // namespace vellora::test
