#pragma once

#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraCloudIntegration/SessionStorage.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraSpeechIntegration/LocalSpeechHTTPSTransport.h"
#include "VelloraSpeechIntegration/LocalSpeechModels.h"
#include "VelloraSpeechIntegration/LocalWhisperProcess.h"

#include "FakeService.h"
#include "FakeSpeechModelRoutes.h"
#include "RecordingLogSink.h"
#include "VelloraCaptureIntegrationTests/SyntheticMicrophone.h"
#include "VelloraSpeechIntegrationTests/SpeechTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vellora::test {

// A vault that never holds an account.
class NoSessions final : public SessionStorage {
public:
    // With neither a credential nor a session to restore, the library stays signed out, and saving
    // does not change that.
    std::optional<QString> credential() const override { return std::nullopt; }
    std::optional<AccountSession> restore() override { return std::nullopt; }
    void save(const AccountSession&) override {}
    void clear() override {}
};

// `seconds` of a 24 kHz mono 16-bit tone with the given peak.
inline QByteArray tonePCM(double seconds, double level = 0.5, double startSecond = 0) {
    // 0.1 s gives 2,400 frames, which at two bytes each are 4,800 bytes.
    const qint64 frames = std::llround(seconds * 24'000);
    QByteArray out(frames * 2, '\0');
    // Shifts the wave to the buffer's place in the recording, so buffers made one after another
    // join without a jump in the tone.
    const qint64 first = std::llround(startSecond * 24'000);
    for (qint64 i = 0; i < frames; ++i) {
        const double v = level * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(first + i) / 24'000.0);
        // The level must stay between -1 and 1; beyond that the scaled sample would not fit in 16
        // bits.
        qToLittleEndian<qint16>(static_cast<qint16>(std::lround(v * 32767.0)), out.data() + 2 * i);
    }
    return out;
}

// Sets the folder and its two parents to mode 0700, so Data/Models/Speech covers Speech, Models
// and Data. A shorter path would change folders above the test's own.
inline void makePrivateFolders(const QString& path) {
    QDir().mkpath(path);
    QString walk = path;
    for (int i = 0; i < 3; ++i) {
        ::chmod(QFile::encodeName(walk).constData(), 0700);
        walk = QFileInfo(walk).dir().path();
    }
}

// A local library on a fresh folder whose recording model records from a
// synthetic microphone, transcribes with the stand-in helper and downloads
// its one fabricated model from the fake model host over HTTPS.
class RecordingFixture : public ::testing::Test {
protected:
    // The bytes come first because the model's description is computed from them, and the tunnel
    // needs the service. Members are initialised in the order of their declaration below, so that
    // order must stay.
    RecordingFixture()
        : bytes(std::make_shared<const std::string>(modelBytes(8192))),
          model(modelFor(*bytes, QStringLiteral("ggml-fabricated.bin"), QStringLiteral("fabricated"))), tunnel(service) {
        serveSpeechModel(service, model.source().path().toStdString(), bytes);
        makePrivateFolders(modelFolder());
    }

    // Skips each test built on this fixture, even one that never transcribes, when the helper's
    // sandbox can't be made.
    void SetUp() override {
        if (!LocalWhisperProcess::sandboxAvailable()) GTEST_SKIP() << "bubblewrap cannot create namespaces here";
    }

    QString libraryFolder() const { return folder.file(QStringLiteral("Data/Local")); }
    QString modelFolder() const { return folder.file(QStringLiteral("Data/Models/Speech")); }
    QString sessionFolder(const QString& id) const { return libraryFolder() + QStringLiteral("/VoiceSessions/") + id; }

    SpeechSetup setup() {
        SpeechSetup speech;
        speech.catalog = {model};
        // The settings are read from the tunnel when the transport asks for them, through a
        // captured this, so the fixture must outlive the transport.
        speech.transport = std::make_shared<LocalSpeechHTTPSTransport>([this] {
            LocalSpeechTransportConfiguration configuration;
            configuration.ssl = tunnel.clientConfiguration();
            configuration.proxy = tunnel.proxy();
            return configuration;
        });
        speech.helper =
            LocalWhisperHelper(helperPath.isEmpty() ? binaryPath(QStringLiteral("tools/fake-whisper-cli")) : helperPath);
        if (!soundServerInput) speech.microphone = microphone.factory();
        return speech;
    }

    // Writes the verified model file where the store keeps it.
    void installModel() {
        // Only places the file; the recording model learns of it at its next checkModel().
        const QString path = modelFolder() + QLatin1Char('/') + model.installedName();
        writeBytes(path, *bytes);
        ::chmod(QFile::encodeName(path).constData(), 0600);
    }

    // Built once and then reused. Setting helperPath or soundServerInput after the first call has
    // no effect, because setup() has already run.
    NotesModel& notes() {
        if (!m_notes) {
            const ServiceConfiguration configuration(QStringLiteral("http://127.0.0.1:1/api/v1/"),
                                                     ServiceConfiguration::developmentBundleID, true);
            m_notes = std::make_unique<NotesModel>(ProductService(configuration, std::make_shared<NoSessions>()), libraryFolder(),
                                                   false, BillingFollowUp::standard(nullptr), AccountCheckRetry::standard(),
                                                   NotesPlatform{}, setup());
        }
        return *m_notes;
    }
    VoiceCaptureModel& voice() { return notes().voice(); }
    LocalNotesStore& store() { return notes().localStore(); }

    // Feeds audio in 0.1 s buffers, one at a time as an input would, each
    // waited for until its level report arrived.
    void feed(double seconds, double level = 0.5) {
        // Rounds to whole buffers, so 1.0 s becomes ten.
        const int buffers = static_cast<int>(std::lround(seconds * 10));
        for (int i = 0; i < buffers; ++i) {
            const double before = voice().seconds();
            ASSERT_TRUE(microphone.push(tonePCM(0.1, level, before)));
            // Half a buffer of progress counts as the report having arrived, which leaves room for
            // rounding. The wait also ends when the recording stops by itself, so a test may feed
            // past that point's last buffer.
            ASSERT_TRUE(waitUntil([&] { return voice().seconds() > before + 0.05 || !voice().isRecordingBusy(); }))
                << "no level report after " << before << " s";
        }
        // The first report's "capturing" is stored off the window; it shows
        // once stored.
        waitUntil([&] { return voice().phase() != VoiceCaptureModel::Phase::preparing || !voice().isRecordingBusy(); });
    }

    // Stops at preparing on purpose: the phase moves on only once audio arrives, so feed() comes
    // next.
    void startRecording() {
        runTask(voice().start());
        ASSERT_EQ(voice().phase(), VoiceCaptureModel::Phase::preparing) << voice().status().toStdString();
    }

    // Returns bare file names, and an empty list when the session has no folder.
    QStringList exportsOf(const QString& id) const {
        return QDir(sessionFolder(id)).entryList({QStringLiteral("audio-*.wav")}, QDir::Files);
    }

    // Destroys the model while tunnel, service and microphone still exist, since its transport
    // reaches back into the fixture.
    void TearDown() override { m_notes.reset(); }

    ScopedRecordingSink log;
    TempFolder folder;
    FakeService service;
    std::shared_ptr<const std::string> bytes;
    LocalSpeechModel model;
    ModelHostTunnel tunnel;
    // Must match the format tonePCM() produces, or the fed bytes would be read as different audio.
    SyntheticMicrophone microphone{audioFormat(24'000, 1, QAudioFormat::Int16)};
    std::unique_ptr<NotesModel> m_notes;
    // Empty: the stand-in helper of the build.
    QString helperPath;
    // Records the sound server's default input instead of `microphone`.
    bool soundServerInput = false;
};

} // namespace vellora::test
