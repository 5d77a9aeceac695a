#pragma once

#include "VelloraProductTests/Recording/RecordingTestSupport.h"
#include "VelloraProductTests/Window/WindowTestSupport.h"

#include "Artefacts.h"
#include "QmlTestSupport.h"
#include "QmlWindowFixture.h"

#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Presenters/Window/NotesWindowView.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace vellora::test {

// A library on the fixture's folder whose recording model knows two
// fabricated models ("Fast" and "Balanced") served by the fake model host
// over HTTPS and records from a synthetic microphone; the model keeps its
// settings in the fixture's user defaults. The main window is loaded
// offscreen around it and driven by clicks.
class WindowFixture : public LoadedWindowOn<NotesFixture> {
protected:
    WindowFixture()
        : fastBytes(std::make_shared<const std::string>(modelBytes(8192))),
          balancedBytes(std::make_shared<const std::string>(modelBytes(16384))),
          fast(named(modelFor(*fastBytes, QStringLiteral("ggml-fast.bin"), QStringLiteral("fast")), QStringLiteral("Fast"),
                     QStringLiteral("Smaller download. Good for quick notes."))),
          balanced(named(modelFor(*balancedBytes, QStringLiteral("ggml-balanced.bin"), QStringLiteral("balanced")),
                         QStringLiteral("Balanced"), QStringLiteral("Larger model. May improve accuracy."))),
          tunnel(service) {
        serveSpeechModel(service, fast.source().path().toStdString(), fastBytes);
        serveSpeechModel(service, balanced.source().path().toStdString(), balancedBytes);
        makePrivateFolders(modelFolder());
    }

    static LocalSpeechModel named(LocalSpeechModel model, const QString& name, const QString& detail) {
        model.name = name;
        model.detail = detail;
        return model;
    }

    QString modelFolder() const { return folder.file(QStringLiteral("Data/Models/Speech")); }

    SpeechSetup setup() {
        SpeechSetup speech;
        speech.catalog = {fast, balanced};
        speech.transport = std::make_shared<LocalSpeechHTTPSTransport>([this] {
            LocalSpeechTransportConfiguration configuration;
            configuration.ssl = tunnel.clientConfiguration();
            configuration.proxy = tunnel.proxy();
            return configuration;
        });
        speech.helper = LocalWhisperHelper(binaryPath(QStringLiteral("tools/fake-whisper-cli")));
        speech.microphone = microphone.factory();
        return speech;
    }

    // A model of the local or cloud library (with `saved` in the keyring).
    NotesModel& makeModel(bool cloud = false, std::optional<AccountSession> saved = std::nullopt) {
        if (saved) vault->save(*saved);
        model = std::make_unique<NotesModel>(ProductService(*configuration, vault), libraryFolder(), cloud, billingFollowUp(),
                                             accountRetry(), platform, setup());
        model->setPreferences(defaults);
        return *model;
    }

    void install(const LocalSpeechModel& which, const std::string& bytes) {
        const QString path = modelFolder() + QLatin1Char('/') + which.installedName();
        writeBytes(path, bytes);
        ::chmod(QFile::encodeName(path).constData(), 0600);
    }

    QString completionKey() const { return configuration->bundleID() + QStringLiteral(".onboarding.completedVersion"); }
    void completeGuide() { defaults->setValue(completionKey(), qlonglong(1)); }

    QQuickWindow* load(NotesModel& notes, NotesWindowFixture fixture = {}, QSize size = {1000, 700}) {
        return LoadedWindowOn::load(notes, std::move(fixture), size);
    }

    // Saves the window in every appearance, each once it is drawn and still.
    void saveAppearances(const QString& area, const QString& name) {
        for (const ArtefactAppearance& appearance : artefactAppearances()) {
            appearance.apply();
            EXPECT_TRUE(saveArtefact(window, area, name, appearance));
        }
        artefactAppearances().front().apply();
        settle();
    }

    std::shared_ptr<const std::string> fastBytes;
    std::shared_ptr<const std::string> balancedBytes;
    LocalSpeechModel fast;
    LocalSpeechModel balanced;
    ModelHostTunnel tunnel;
    SyntheticMicrophone microphone{audioFormat(24'000, 1, QAudioFormat::Int16)};
};

} // namespace vellora::test
