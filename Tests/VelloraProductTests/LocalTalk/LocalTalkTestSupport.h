#pragma once

#include "LocalTalkRig.h"

#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraCaptureIntegration/TalkFileAudio.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraCloudIntegration/SessionStorage.h"
#include "VelloraProduct/Models/LocalTalk/LocalTalkCoordinator.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraSpeechIntegration/LocalWhisperProcess.h"
#include "VelloraSessionCore/VoiceOrganizationContext.h"
#include "VelloraSessionCore/VoiceOrganizationJob.h"
#include "VelloraSessionCore/VoiceTalkError.h"

#include "RecordingLogSink.h"
#include "VelloraSpeechIntegrationTests/SpeechTestSupport.h"
#include "TestSupport.h"
#include "StoreProbe.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace vellora::test {

const QString shownStatus = QStringLiteral("Saved conversation \u00B7 Press Resume conversation to continue");

// A local library whose recording model transcribes with the stand-in
// helper (its fabricated model may carry a directive), and a coordinator
// built over the test's rig, whose start opens conversations.
class LocalTalkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!LocalWhisperProcess::sandboxAvailable()) VELLORA_SKIP_MISSING("bubblewrap cannot create namespaces here");
    }
    // Ends what the test left running, then lets the library go.
    void TearDown() override {
        if (m_notes) {
            rig->holdMicrophone = false;
            const auto running = [&] {
                const auto phase = talk().phase();
                return phase == LocalTalkCoordinator::Phase::listening || phase == LocalTalkCoordinator::Phase::preparing;
            };
            if (waitUntil([&] { return talk().phase() != LocalTalkCoordinator::Phase::preparing; }) && running())
                runTask(talk().stop(true), std::chrono::seconds(60));
            waitUntil([&] { return !talk().hasActiveWork(); }, std::chrono::seconds(60));
        }
        m_notes.reset();
    }

    QString libraryFolder() const { return folder.file(dataRoot + QStringLiteral("/Local")); }
    QString modelFolder() const { return folder.file(dataRoot + QStringLiteral("/Models/Speech")); }

    NotesModel& notes() {
        if (!m_notes) {
            for (const QString& path : {libraryFolder(), modelFolder()}) QDir().mkpath(path);
            for (const QString& path :
                 {folder.file(dataRoot), folder.file(dataRoot + QStringLiteral("/Models")), libraryFolder(), modelFolder()})
                ::chmod(QFile::encodeName(path).constData(), 0700);
            m_notes = localNotesModel(libraryFolder(), speechSetup(), cloudLibrary);
            configure();
        }
        return *m_notes;
    }
    LocalTalkCoordinator& talk() { return notes().talk(); }
    // Builds the coordinator over the rig as it stands (its worker).
    void configure() { talk().configure(TalkRig::options(rig, voice())); }
    LocalNotesStore& store() { return notes().localStore(); }
    VoiceCaptureModel& voice() { return notes().voice(); }

    // Installs the fabricated model and checks it, so that transcribeTalk runs.
    void readySpeech() {
        notes();
        const QString path = modelFolder() + QLatin1Char('/') + speechModel().installedName();
        writeBytes(path, modelData());
        ::chmod(QFile::encodeName(path).constData(), 0600);
        runTask(voice().checkModel());
        ASSERT_TRUE(voice().modelReady()) << voice().modelStatus().toStdString();
    }

    // Audio sources that feed `speech` after a short silence, 20 times real time.
    void useFileAudio(QByteArray speech) {
        talk().useOfflineAudio([speech](std::shared_ptr<CaptureAudioJournal> journal, QUuid epochID,
                                        TalkAudioSession::EventHandler onEvent) -> std::unique_ptr<TalkAudioSession> {
            return std::make_unique<TalkFileAudio>(std::move(journal), epochID, speech, 0.2, 20.0, std::move(onEvent));
        });
    }

    // A new local talk session in the library, shown as the sessions page
    // shows it.
    VoiceSession showNewSession() {
        const VoiceSession session = savedSession();
        runTask(talk().select(session));
        return session;
    }
    // Starts a conversation in the shown one and waits until it listens.
    void startConversation() {
        runTask(talk().start(false));
        ASSERT_EQ(talk().phase(), LocalTalkCoordinator::Phase::listening) << talk().status().toStdString();
    }
    ScriptedTalkAudio& audio() { return *rig->audio; }
    const VoiceTalkEpoch& epoch() { return *rig->epoch; }
    QString epochFolder() { return LocalTalkRecovery::sourceDirectory(store().directory(), talk().session()->id, epoch().id); }
    QString sessionFolder() { return LocalTalkRecovery::sourceDirectory(store().directory(), talk().session()->id); }

    // An utterance said through the running conversation's source, once the
    // coordinator shows its turn (queued for the pump, which it kicked).
    QString say(double seconds = 0.5) {
        const QString id = audio().speak(seconds);
        EXPECT_TRUE(waitUntil([&] { return showsSavedTurn(talk(), id); })) << talk().status().toStdString();
        return id;
    }
    // A spoken turn of the running conversation that the source never
    // reported, left `transcribing`.
    VoiceTalkTurn spokenTurn(double seconds = 0.5) { return rig->storeSpokenTurn(store(), talk().session()->id, seconds); }
    // Waits until the pump (and any recovery) has ended.
    void pumpEnded() {
        ASSERT_TRUE(waitUntil([&] { return !talk().working(); }, std::chrono::seconds(60)));
    }

    // A local talk session in the library, not shown.
    VoiceSession savedSession() {
        const QString revision = store().currentVoiceInstructions().id;
        return store().createVoiceSession(QUuid::createUuid(), VoiceSessionMode::talk, revision);
    }
    // A typed turn of the shown conversation, or of `sessionID` (finalized as stored).
    VoiceTalkTurn typedTurn(const QString& text = QStringLiteral("typed"), std::optional<QString> sessionID = std::nullopt) {
        return store().addTalkTextTurn(sessionID.value_or(talk().session()->id), newID(), text, newID());
    }
    // Reads the shown conversation again, as showing it does.
    void reshow() { runTask(talk().select(*talk().session())); }

    // A pending organization job over the given finalized turns (typed when
    // none are given) of the shown conversation.
    VoiceOrganizationJob pendingJob(QStringList turnIDs = {}) {
        const QString sessionID = talk().session()->id;
        qint64 through = 0;
        if (turnIDs.isEmpty()) turnIDs = {typedTurn(QStringLiteral("Buy milk")).id};
        for (const QString& id : turnIDs) through = std::max(through, store().talkTurn(sessionID, id).sequence);
        const VoiceOrganizationContext context = store().organizationContext(sessionID, through, turnIDs, {});
        return store().enqueueOrganizationJob(context.jobRequest(newID()), {});
    }

    // The WAV exports left in an epoch folder.
    QStringList wavesIn(const QString& epochFolder) const {
        return QDir(epochFolder).entryList({QStringLiteral("*.wav")}, QDir::Files);
    }

    QStringList talkLines() const { return log.sink->texts(DiagnosticCategory::talk); }
    QStringList talkLinesStarting(const QString& prefix) const {
        QStringList out;
        for (const QString& line : talkLines())
            if (line.startsWith(prefix)) out.append(line);
        return out;
    }

    // Set before notes() is first read.
    std::string speechDirective;
    QString dataRoot = QStringLiteral("Data");
    bool cloudLibrary = false;

    ScopedRecordingSink log;
    TempFolder folder;
    std::shared_ptr<TalkRig> rig = std::make_shared<TalkRig>();

private:
    std::string modelData() const { return modelBytes(8192, speechDirective); }
    LocalSpeechModel speechModel() const {
        return modelFor(modelData(), QStringLiteral("ggml-fabricated.bin"), QStringLiteral("fabricated"));
    }
    SpeechSetup speechSetup() const {
        SpeechSetup speech;
        speech.catalog = {speechModel()};
        speech.helper = LocalWhisperHelper(binaryPath(QStringLiteral("tools/fake-whisper-cli")));
        return speech;
    }

    std::unique_ptr<NotesModel> m_notes;
};

} // namespace vellora::test
