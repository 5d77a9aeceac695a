/*
 * Drives the speech model settings and the setup banner through whole download stories: a dropped
 * connection, resume, cancel, refusal, damage, repair, removal and waiting recordings. A test sets
 * up the host's answer or the files on disk, clicks a row's button by name, waits until the voice
 * model and the window agree, then reads what the pane and the banner show. Both views sit over
 * the same NotesModel, so a click in the pane must show in the banner too. Answers are queued
 * before the click that uses them, and files are installed before the check that must find them.
 */
#include "OnboardingTestSupport.h"

#include "VelloraProduct/Models/Recording/PendingTranscriptions.h"
#include "VelloraProduct/Presenters/Settings/SpeechModelBannerView.h"

#include <QFileInfo>
#include <QQmlComponent>
#include <QUuid>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// The settings models pane and the setup banner over the recording model,
// downloading from the fake model host.
class ModelsPane : public WindowFixture {
protected:
    void TearDown() override {
        // The banner holds a pointer to the notes model and was created with the harness's engine,
        // so its window goes before the base fixture tears down.
        bannerWindow.reset();
        WindowFixture::TearDown();
    }

    // Returns once the pane is visible and the model check is over, so a test can read states at
    // once without catching a passing check. The checks are EXPECT because GoogleTest's ASSERT
    // macros need a function that returns void.
    NotesModel& open() {
        completeGuide();
        NotesModel& notes = makeModel();
        notes.navigation().setSettingsPane(SettingsPane::models);
        notes.navigation().setSection(u"settings"_s);
        EXPECT_NE(load(notes), nullptr);
        EXPECT_TRUE(waitUntil([&] { return shown(u"speechModelSettings"_s) && !notes.voice().checkingModel(); }));
        showBanner(notes);
        return notes;
    }

    // The banner alone in a window of its own, as a page places it.
    void showBanner(NotesModel& notes) {
        QQmlComponent component(harness.engine());
        component.setData("import QtQuick\nimport Vellora.Design\nimport Vellora.Product\n"
                          "Window { width: 600; height: 130; color: VLColor.canvas\n"
                          "  SpeechModelSetupBanner { objectName: 'setupBanner'; x: 16; y: 16; width: 568 } }",
                          QUrl(u"qrc:/vellora-test/BannerWindow.qml"_s));
        // create() hands ownership to the caller, so the pointer is kept here. If the QML does not
        // build, the cast gives null and the assertion prints the component's errors.
        bannerWindow.reset(qobject_cast<QQuickWindow*>(component.create()));
        ASSERT_NE(bannerWindow, nullptr) << component.errorString().toStdString();
        // The model is a C++ object that the QML text cannot name, so it is handed over after the
        // banner exists.
        findByName(bannerWindow.get(), u"setupBanner"_s)->setProperty("notes", QVariant::fromValue(&notes));
        bannerWindow->show();
        ASSERT_TRUE(waitUntil([&] { return bannerWindow->isExposed(); }));
    }

    SpeechModelBannerView* banner() const {
        return findByName(bannerWindow.get(), u"setupBanner"_s)->property("banner").value<SpeechModelBannerView*>();
    }

    void saveBanner(const QString& name) {
        for (const ArtefactAppearance& appearance : artefactAppearances()) {
            appearance.apply();
            EXPECT_TRUE(saveArtefact(bannerWindow.get(), u"settings"_s, u"banner-"_s + name, appearance));
        }
        // Goes back to the first appearance, so what follows does not run in the last one applied.
        artefactAppearances().front().apply();
    }

    // The part is a dot file in the model folder: an installed name of ggml-tiny.bin gives
    // .ggml-tiny.bin.partial.
    QString partialPath(const LocalSpeechModel& which) const {
        return modelFolder() + u"/."_s + which.installedName() + u".partial"_s;
    }

    // Ranged requests the host saw for the model, in order.
    std::vector<std::string> rangesAsked(const LocalSpeechModel& which) const {
        std::vector<std::string> ranges;
        for (const auto& request : service.requests())
            if (request.path == which.source().path().toStdString()) ranges.push_back(requestedRange(request));
        return ranges;
    }

    // The five-second delay holds a download in flight while a test inspects and cancels it.
    // Content-Range is sent only when a range is given, as with a 206 answer.
    FakeService::Response slowly(std::string body, int status = 200, std::string range = {}) const {
        FakeService::Response response;
        response.status = status;
        response.contentType = "application/octet-stream";
        response.body = std::move(body);
        response.delay = std::chrono::milliseconds(5000);
        if (!range.empty()) response.headers.emplace("Content-Range", range);
        return response;
    }

    std::unique_ptr<QQuickWindow> bannerWindow;
};

// Three requests follow each other: the first breaks off, the second is slow and gets cancelled,
// and the third has no queued answer and must finish from the same offset.
TEST_F(ModelsPane, DownloadWithProgressCancelKeepsThePartAndResumeFinishesIt) {
    NotesModel& notes = open();
    VoiceCaptureModel& voice = notes.voice();
    EXPECT_EQ(banner()->state(), u"notInstalled"_s);
    EXPECT_EQ(banner()->button(), u"Download"_s);
    saveBanner(u"notInstalled"_s);

    // The connection drops halfway: half the file stays as the partial download.
    FakeService::Response dropped;
    dropped.contentType = "application/octet-stream";
    dropped.body = *fastBytes;
    dropped.truncate = true;
    service.respondOnce("GET", fast.source().path().toStdString(), dropped);
    click(u"model:fast:download"_s);
    ASSERT_TRUE(waitUntil([&] { return !voice.isDownloading() && shown(u"model:fast:resume"_s); }))
        << voice.modelStatus().toStdString();
    const qint64 kept = QFileInfo(partialPath(fast)).size();
    // Both bounds matter: with nothing or everything kept, the resume below would have no offset
    // to prove.
    ASSERT_GT(kept, 0);
    ASSERT_LT(kept, fast.bytes);
    // The part is smaller than the file, yet both sizes round to 1 MB, so the sentence shows the
    // same figure twice.
    EXPECT_EQ(item(u"modelRow:fast"_s)->property("detail").toString(),
              u"Download stopped at 1 MB of 1 MB. It resumes where it stopped."_s);
    EXPECT_EQ(banner()->state(), u"partial"_s);
    EXPECT_EQ(banner()->button(), u"Resume"_s);
    EXPECT_EQ(banner()->title(), u"Transcribe on this computer"_s);
    saveBanner(u"partial"_s);

    // Resumed slowly: the progress shows, the other model's buttons wait.
    const std::string rest = fastBytes->substr(static_cast<std::size_t>(kept));
    // The range names the first and last byte, both included, and then the total. With 500 of 1000
    // bytes kept it would read "bytes 500-999/1000", and the body is just those last 500 bytes.
    service.respondOnce(
        "GET", fast.source().path().toStdString(),
        slowly(rest, 206,
               "bytes " + std::to_string(kept) + "-" + std::to_string(fast.bytes - 1) + "/" + std::to_string(fast.bytes)));
    click(u"model:fast:resume"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"downloadProgress"_s); }));
    EXPECT_TRUE(text(u"downloadProgressText"_s).startsWith(u"1 MB of 1 MB · "_s))
        << text(u"downloadProgressText"_s).toStdString();
    EXPECT_FALSE(shown(u"model:fast:resume"_s)) << "the downloading row shows only its indicator";
    EXPECT_FALSE(item(u"model:balanced:download"_s)->isEnabled());
    EXPECT_EQ(banner()->state(), u"downloading"_s);
    EXPECT_EQ(banner()->title(), u"Downloading the Fast model"_s);
    saveAppearances(u"settings"_s, u"models-downloading"_s);
    saveBanner(u"downloading"_s);

    click(u"cancelDownload"_s);
    ASSERT_TRUE(waitUntil([&] { return !voice.isDownloading() && shown(u"model:fast:resume"_s); }));
    // Compared with the size measured after the drop: cancelling must neither delete nor shorten
    // the part.
    EXPECT_EQ(QFileInfo(partialPath(fast)).size(), kept) << "the partial download is kept";
    EXPECT_EQ(voice.modelStatus(), u"Download paused. It resumes where it stopped; your recordings and notes were kept."_s);
    EXPECT_FALSE(shown(u"downloadProgress"_s));

    click(u"model:fast:resume"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"model:fast:remove"_s) && voice.modelReady(); }, std::chrono::seconds(20)))
        << voice.modelStatus().toStdString();
    // The last request asks from the kept size onwards with an open end, which shows that the
    // finish reused the part instead of starting over.
    EXPECT_EQ(rangesAsked(fast).back(), "bytes=" + std::to_string(kept) + "-");
    EXPECT_EQ(banner()->state(), u"hidden"_s);
    EXPECT_FALSE(bannerWindow->findChild<QQuickItem*>(u"setupBanner"_s)->isVisible());
    saveAppearances(u"settings"_s, u"models-installed"_s);
}

TEST_F(ModelsPane, AFailedDownloadShowsItsSentenceUntilTheNextDownload) {
    NotesModel& notes = open();
    VoiceCaptureModel& voice = notes.voice();
    EXPECT_FALSE(shown(u"downloadFailure"_s));
    FakeService::Response refused;
    refused.status = 500;
    // The refusal is used up by one request, so the second click below does not meet it again.
    service.respondOnce("GET", balanced.source().path().toStdString(), refused);
    click(u"model:balanced:download"_s);
    ASSERT_TRUE(waitUntil([&] { return !voice.isDownloading() && shown(u"downloadFailure"_s); }))
        << voice.modelStatus().toStdString();
    EXPECT_EQ(item(u"downloadFailure"_s)->property("message").toString(),
              u"The speech model was not available from its pinned source. Try again later."_s);
    saveAppearances(u"settings"_s, u"models-download-failed"_s);

    click(u"model:balanced:download"_s);
    // There is no wait here: the old sentence must be gone by the time the click returns, not when
    // the new download ends.
    EXPECT_FALSE(shown(u"downloadFailure"_s)) << "a new download clears the last one's failure";
}

TEST_F(ModelsPane, ADamagedFileIsRepairedThenAnotherModelIsUsedAndRemovedWithoutAsking) {
    std::string damaged = *fastBytes;
    // Flips one bit and leaves the length alone, so the size cannot give the damage away; only a
    // check of the content can.
    damaged[100] ^= 1;
    install(fast, damaged);
    NotesModel& notes = open();
    VoiceCaptureModel& voice = notes.voice();
    ASSERT_TRUE(waitUntil([&] { return shown(u"model:fast:repair"_s); })) << voice.modelStatus().toStdString();
    EXPECT_EQ(item(u"modelRow:fast"_s)->property("detail").toString(),
              u"Incomplete or damaged. Repair downloads a verified copy; your recordings are kept."_s);
    EXPECT_EQ(banner()->title(), u"Repair the speech model"_s);
    EXPECT_EQ(banner()->accessibleName(), u"Download the Fast speech model, 1 MB"_s);
    saveAppearances(u"settings"_s, u"models-damaged"_s);
    saveBanner(u"damaged"_s);

    click(u"model:fast:repair"_s);
    ASSERT_TRUE(waitUntil([&] { return voice.modelReady(); }, std::chrono::seconds(20))) << voice.modelStatus().toStdString();

    // The file is put in place without a download, so the model has to be checked again before its
    // row can offer Use.
    install(balanced, *balancedBytes);
    runTask(voice.checkModel());
    click(u"model:balanced:use"_s);
    // Once Balanced is in use, Fast is still installed but no longer chosen, so its row offers
    // Use.
    ASSERT_TRUE(waitUntil([&] { return voice.speechModel() == balanced && shown(u"model:fast:use"_s); }));

    click(u"model:fast:remove"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"model:fast:download"_s); }));
    EXPECT_FALSE(QFileInfo::exists(modelFolder() + u"/"_s + fast.installedName()));
    EXPECT_TRUE(alerts->shown.empty()) << "Remove asks nothing";
    EXPECT_EQ(text(u"model:fast:download"_s), u"Download and Use"_s);
}

TEST_F(ModelsPane, TheFooterAndTheBannerCountWaitingRecordings) {
    NotesModel& notes = open();
    // One and three cover the singular and the plural sentence.
    for (const int count : {1, 3}) {
        QStringList ids;
        for (int i = 0; i < count; ++i) ids << QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Writing replaces the list: after one id and then three new ones the count below is 3,
        // not 4.
        PendingTranscriptions(libraryFolder()).write(ids);
        // The list is written straight to the library folder, past the open model, so a check runs
        // before the count is read.
        runTask(notes.voice().checkModel());
        ASSERT_EQ(notes.voice().pendingTranscriptions(), count);
        const QString footer =
            findByName(window, u"speechModelSettings"_s)->property("pane").value<QObject*>()->property("footer").toString();
        if (count == 1) {
            EXPECT_TRUE(footer.endsWith(u" One recording is waiting for the model and will be transcribed once it is ready."_s));
            EXPECT_TRUE(banner()->message().endsWith(u" One recording is saved and waiting for it."_s));
        } else {
            EXPECT_TRUE(footer.endsWith(u" 3 recordings are waiting for the model and will be transcribed once it is ready."_s));
            EXPECT_TRUE(banner()->message().endsWith(u" 3 recordings are saved and waiting for it."_s));
        }
    }
    settle();
    // The pictures show the last round of the loop, with three recordings waiting.
    saveAppearances(u"settings"_s, u"models-waiting"_s);
    saveBanner(u"waiting"_s);
}

} // namespace
