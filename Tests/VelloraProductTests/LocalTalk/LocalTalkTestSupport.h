#pragma once

#include "LocalTalkTestAccess.h"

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
#include "SpeechTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace vellora {

// The store's open connection, for tests that watch its statements.
class StoreProbe {
public:
    static sqlite3* connection(LocalNotesStore& store) { return store.connection(); }
};

} // namespace vellora

namespace vellora::test {

// A talk source that does nothing, or fails to stop or to mute.
class ControlledTalkAudio final : public TalkAudioSession {
public:
    QCoro::Task<> start() override { co_return; }
    QCoro::Task<> stop() override {
        ++stops;
        if (stopFailure) throw Error(*stopFailure);
        co_return;
    }
    QCoro::Task<> setMuted(bool) override {
        if (muteFailure) throw Error(*muteFailure);
        co_return;
    }
    QCoro::Task<QUuid> beginPlaybackGeneration() override { co_return QUuid::createUuid(); }
    QCoro::Task<> cancelPlayback(QUuid) override { co_return; }
    QCoro::Task<TalkPlaybackReceipt> play(QByteArray, double, int, QUuid, std::stop_token) override {
        co_return TalkPlaybackReceipt{};
    }

    std::optional<QString> stopFailure;
    std::optional<QString> muteFailure;
    int stops = 0;
};

inline QString newID() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// A local library whose recording model transcribes with the stand-in
// helper (its fabricated model may carry a directive), a coordinator, and
// the access to the coordinator's unreachable phases.
class LocalTalkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!LocalWhisperProcess::sandboxAvailable()) VELLORA_SKIP_MISSING("bubblewrap cannot create namespaces here");
    }
    void TearDown() override { m_notes.reset(); }

    QString libraryFolder() const { return folder.file(dataRoot + QStringLiteral("/Local")); }
    QString modelFolder() const { return folder.file(dataRoot + QStringLiteral("/Models/Speech")); }

    NotesModel& notes() {
        if (!m_notes) {
            for (const QString& path : {libraryFolder(), modelFolder()}) QDir().mkpath(path);
            for (const QString& path :
                 {folder.file(dataRoot), folder.file(dataRoot + QStringLiteral("/Models")), libraryFolder(), modelFolder()})
                ::chmod(QFile::encodeName(path).constData(), 0700);
            m_notes = localNotesModel(libraryFolder(), speechSetup(), cloudLibrary);
        }
        return *m_notes;
    }
    LocalTalkCoordinator& talk() { return notes().talk(); }
    LocalTalkTestAccess access() { return LocalTalkTestAccess(talk()); }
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

    // A spoken turn of the running conversation, left `transcribing`.
    VoiceTalkTurn spokenTurn(CaptureAudioJournal& journal, double seconds = 0.5) { return access().speak(journal, seconds); }

    // A typed turn of the shown conversation (finalized as stored).
    VoiceTalkTurn typedTurn(const QString& text = QStringLiteral("typed")) {
        return store().addTalkTextTurn(talk().session()->id, newID(), text, newID());
    }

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
