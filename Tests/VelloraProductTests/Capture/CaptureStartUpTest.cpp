// What the capture page does at launch and when the microphone or the
// transcription helper is missing, from the real window over the real
// recording model: nothing is checked or started by the test.
#include "RecordingWindowFixture.h"

#include "Artefacts.h"

#include "VelloraProduct/Models/Notes/SettingsPane.h"
#include "VelloraProduct/Models/Recording/PendingTranscriptions.h"

#include <QFile>
#include <QFileInfo>
#include <functional>
#include <sys/stat.h>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// Each test sets up the disk or the microphone before load(), because the launch itself is what is
// under test. Checks then wait on the voice model or on items found by name, since the launch
// readings arrive later through the event loop. The helpers add a second launch over the same
// folder, look-ups limited to one part of the window, and readings of the waiting list and of the
// texts on screen.
class CaptureStartUp : public RecordingWindowFixture {
protected:
    // Quits and launches again over the same data folder.
    void relaunch() {
        // The window goes first, because its items still read the model that the next line
        // destroys. Anything obtained from the old model is dangling afterwards, so tests ask
        // voice() and store() again after a relaunch.
        closeWindow();
        m_notes.reset();
        load();
    }

    // The search starts below one host, so an item of the same name elsewhere in the window is not
    // taken for it. The result is null when the host is missing, when it holds no such name, or
    // when the object found is not an item.
    QQuickItem* within(const QString& parent, const QString& name) const {
        QQuickItem* host = item(parent);
        return host ? qobject_cast<QQuickItem*>(findByName(host, name)) : nullptr;
    }
    bool visibleIn(const QString& parent, const QString& name) const {
        // The climb goes past the host up to the root. Qt's isVisible() ignores opacity, so an
        // item inside a parent faded to 0 still calls itself visible; checking each ancestor
        // catches that.
        for (QQuickItem* up = within(parent, name); up; up = up->parentItem())
            if (!up->isVisible() || up->opacity() == 0) return false;
        // A missing item skips the loop above altogether, so absence has to be turned into false
        // here.
        return within(parent, name) != nullptr;
    }
    void clickIn(const QString& parent, const QString& name) {
        // A fatal failure leaves only this helper, not the calling test, which then goes on to its
        // own next check.
        ASSERT_TRUE(visibleIn(parent, name)) << name.toStdString() << " is not on screen";
        clickCentre(window, within(parent, name));
        QCoreApplication::processEvents();
    }

    QString readySentence() const { return model.name + u" model ready · Transcribes on this computer, offline"_s; }

    // Records about a second by key and stops again.
    void recordASecond() {
        startByKey();
        feed(1.0);
        // Stopping waits until the compact window offers its stop button, so the key below ends a
        // running recording rather than one still starting.
        ASSERT_TRUE(waitUntil([&] { return shown(u"compactStop"_s); }));
        recordKey();
        // No longer busy does not mean saved: without a model the recording also ends here, as one
        // that waits. Callers check which outcome they got.
        ASSERT_TRUE(waitUntil([&] { return !voice().isRecordingBusy(); }, std::chrono::seconds(60)))
            << voice().status().toStdString();
    }

    // The list is read afresh from the library folder rather than asked of the running model, so
    // it shows what a later launch would find.
    QStringList waiting() const { return PendingTranscriptions(libraryFolder()).read(); }

    // The texts and messages of every item shown in `name`.
    QStringList shownSayings(const QString& name) {
        QStringList said;
        // A std::function, because the lambda has to call itself by name for the children.
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
            // An item with both properties adds two entries, and a property that does not exist
            // reads as an empty text and adds none. Hidden items add nothing, but their children
            // are still visited and judged for themselves.
            for (const char* property : {"text", "message"})
                if (const QString text = at->property(property).toString(); isShown(at) && !text.isEmpty()) said << text;
            for (QQuickItem* child : at->childItems()) walk(child);
        };
        walk(item(name));
        return said;
    }

    // The window as it is now, light and dark, for a person to look at.
    void saveLightAndDark(const QString& area, const QString& name) {
        for (const ArtefactAppearance& appearance : {artefactAppearances()[0], artefactAppearances()[1]}) {
            appearance.apply();
            // The change of appearance has to reach the drawn items before the picture is taken.
            settle();
            EXPECT_TRUE(saveArtefact(window, area, name, appearance));
        }
        // The appearance outlives this call, so the first one is put back for the checks that
        // follow.
        artefactAppearances().front().apply();
    }
};

TEST_F(CaptureStartUp, AnInstalledModelIsSeenAtLaunchWithoutADownloadOffer) {
    // The model is on disk before load(), so the launch has to find it without being asked.
    installModel();
    load();
    ASSERT_TRUE(waitUntil([&] { return voice().modelReady(); })) << voice().modelStatus().toStdString();
    EXPECT_EQ(voice().modelStatus(), readySentence());
    // An absent banner proves little until the window has come to rest; one that appears late
    // would otherwise slip past the check below.
    settle();
    EXPECT_TRUE(shown(u"captureEmpty"_s));
    EXPECT_FALSE(shown(u"speechModelSetupBanner"_s)) << text(u"speechModelSetupBanner"_s, "message").toStdString();
    EXPECT_TRUE(item(u"primaryAction"_s)->isEnabled());
}

TEST_F(CaptureStartUp, WithoutAModelTheSetupBannerOffersItsDownload) {
    load();
    ASSERT_TRUE(waitUntil([&] { return shown(u"speechModelSetupBanner"_s); }));
    EXPECT_EQ(text(u"speechModelSetupBanner"_s, "title"), u"Transcribe on this computer"_s);
    EXPECT_EQ(text(u"speechModelSetupBanner"_s, "message"), voice().downloadOffer());
    clickIn(u"notices"_s, u"setupBannerDownload"_s);
    // Ready means that the download from the fake service has finished and been accepted; the
    // banner follows the model a moment later, hence the second wait.
    ASSERT_TRUE(waitUntil([&] { return voice().modelReady(); }, std::chrono::seconds(30))) << voice().modelStatus().toStdString();
    EXPECT_TRUE(waitUntil([&] { return !shown(u"speechModelSetupBanner"_s); }));
}

// The setup banner of the capture page, walked by its own buttons: a
// download cut halfway offers Resume; a resumed download shows its progress
// and its Cancel keeps the part; Resume then finishes it and the banner goes.
TEST_F(CaptureStartUp, TheSetupBannerResumesShowsItsProgressCancelsAndFinishes) {
    load();
    ASSERT_TRUE(waitUntil([&] { return shown(u"speechModelSetupBanner"_s); }));
    // Read anew at each call, so the waits below see the text change from Download to Resume. The
    // button object must exist, shown or not.
    auto bannerButton = [&] { return within(u"notices"_s, u"setupBannerDownload"_s)->property("text").toString(); };
    EXPECT_EQ(bannerButton(), u"Download"_s);
    const std::string path = model.source().path().toStdString();

    FakeService::Response dropped;
    dropped.contentType = "application/octet-stream";
    dropped.body = *bytes;
    dropped.truncate = true;
    // The cut answer serves one request only; later requests for the same path are not affected by
    // it.
    service.respondOnce("GET", path, dropped);
    clickIn(u"notices"_s, u"setupBannerDownload"_s);
    // Both conditions are needed: the label alone could be read while the transfer is still
    // winding down.
    ASSERT_TRUE(waitUntil([&] { return !voice().isDownloading() && bannerButton() == u"Resume"_s; }))
        << voice().modelStatus().toStdString();
    // The unfinished part is a hidden file beside the final name, so it cannot be mistaken for an
    // installed model. Its size is where the resumed transfer has to begin.
    const QString partial = modelFolder() + u"/."_s + model.installedName() + u".partial"_s;
    const qint64 kept = QFileInfo(partial).size();
    ASSERT_GT(kept, 0);

    FakeService::Response slow;
    slow.status = 206;
    slow.contentType = "application/octet-stream";
    // The answer continues exactly where the part ends. With 1000 bytes in all and 400 kept, the
    // body holds bytes 400 to 999 and the header reads "bytes 400-999/1000", the last index being
    // one less than the size.
    slow.body = bytes->substr(static_cast<std::size_t>(kept));
    // Five seconds leave time to see the progress, save the pictures and press Cancel before the
    // rest arrives.
    slow.delay = std::chrono::milliseconds(5000);
    slow.headers.emplace("Content-Range", "bytes " + std::to_string(kept) + "-" + std::to_string(bytes->size() - 1) + "/"
                                              + std::to_string(bytes->size()));
    service.respondOnce("GET", path, slow);
    clickIn(u"notices"_s, u"setupBannerDownload"_s);
    ASSERT_TRUE(waitUntil([&] { return visibleIn(u"notices"_s, u"setupBannerProgress"_s); }));
    EXPECT_EQ(text(u"speechModelSetupBanner"_s, "title"), u"Downloading the "_s + model.name + u" model"_s);
    EXPECT_TRUE(visibleIn(u"notices"_s, u"setupBannerCancel"_s));
    EXPECT_FALSE(visibleIn(u"notices"_s, u"setupBannerDownload"_s));
    saveLightAndDark(u"capture"_s, u"setup-banner-downloading"_s);

    clickIn(u"notices"_s, u"setupBannerCancel"_s);
    ASSERT_TRUE(waitUntil([&] { return !voice().isDownloading() && bannerButton() == u"Resume"_s; }));
    // An exact match: the cancelled attempt neither dropped the part nor added to it.
    EXPECT_EQ(QFileInfo(partial).size(), kept) << "Cancel keeps the part";
    EXPECT_FALSE(visibleIn(u"notices"_s, u"setupBannerProgress"_s));

    // The two one-off answers were for the earlier clicks, so this request gets the service's
    // ordinary answer and can finish.
    clickIn(u"notices"_s, u"setupBannerDownload"_s);
    ASSERT_TRUE(waitUntil([&] { return voice().modelReady(); }, std::chrono::seconds(30))) << voice().modelStatus().toStdString();
    EXPECT_TRUE(waitUntil([&] { return !shown(u"speechModelSetupBanner"_s); }));
}

// A damaged model file: the banner offers Repair, which downloads a verified
// copy, and the banner goes.
TEST_F(CaptureStartUp, TheSetupBannerRepairsADamagedModel) {
    std::string damaged = *bytes;
    // One flipped bit leaves the length as it was, so the damage shows only in the content and not
    // in the file's size.
    damaged[100] ^= 1;
    // The file carries the final name, not the partial one, so the launch meets an installed model
    // that is bad rather than a download to resume.
    const QString path = modelFolder() + QLatin1Char('/') + model.installedName();
    writeBytes(path, damaged);
    ::chmod(QFile::encodeName(path).constData(), 0600);
    load();
    ASSERT_TRUE(waitUntil([&] { return shown(u"speechModelSetupBanner"_s); }));
    EXPECT_EQ(text(u"speechModelSetupBanner"_s, "title"), u"Repair the speech model"_s);
    EXPECT_EQ(within(u"notices"_s, u"setupBannerDownload"_s)->property("text").toString(), u"Repair"_s);
    saveLightAndDark(u"capture"_s, u"setup-banner-damaged"_s);
    clickIn(u"notices"_s, u"setupBannerDownload"_s);
    ASSERT_TRUE(waitUntil([&] { return voice().modelReady(); }, std::chrono::seconds(30))) << voice().modelStatus().toStdString();
    EXPECT_TRUE(waitUntil([&] { return !shown(u"speechModelSetupBanner"_s); }));
}

TEST_F(CaptureStartUp, ARecordingWaitingForTheModelBecomesANoteAtTheNextLaunch) {
    load();
    recordASecond();
    ASSERT_TRUE(voice().awaitingSpeechModel()) << voice().status().toStdString();
    // The recording is listed on disk and no note exists yet; this entry is all the next launch
    // has to go on.
    ASSERT_EQ(waiting().size(), 1);
    EXPECT_TRUE(store().list().empty());

    installModel();
    relaunch();
    ASSERT_TRUE(waitUntil([&] { return !store().list().empty(); }, std::chrono::seconds(60))) << voice().status().toStdString();
    // There is no wait here: the entry must be gone by the time the note can be seen.
    EXPECT_TRUE(waiting().isEmpty());
}

TEST_F(CaptureStartUp, AFailedMicrophoneOpenDoesNotOutlastTheNextRecord) {
    installModel();
    // Two refusals cover the first Record and Check Again; the third open, by the second Record,
    // succeeds.
    microphone.failOpens(2);
    load();
    click(u"primaryAction"_s);
    ASSERT_TRUE(waitUntil([&] { return voice().phase() == VoiceCaptureModel::Phase::failed; })) << voice().status().toStdString();
    ASSERT_TRUE(waitUntil([&] { return visibleIn(u"recordPanel"_s, u"microphone.checkAgain"_s); }))
        << "the panel says the microphone could not be used";
    // It points to where the input is chosen here, not to a privacy switch
    // that does nothing for Vellora.
    QStringList pointers;
    for (const QString& said : shownSayings(u"recordPanel"_s))
        if (said.contains(u"settings"_s, Qt::CaseInsensitive)) pointers << said;
    // Without this, an empty list would let the loop below pass without checking anything.
    EXPECT_FALSE(pointers.isEmpty());
    for (const QString& said : pointers) {
        EXPECT_TRUE(said.contains(u"your system's Sound settings, under Input"_s)) << said.toStdString();
        EXPECT_FALSE(said.contains(u"Privacy"_s)) << said.toStdString();
    }

    saveLightAndDark(u"capture"_s, u"record-panel-microphone-refused"_s);

    // Check Again opens the device itself; it still refuses.
    clickIn(u"recordPanel"_s, u"microphone.checkAgain"_s);
    // Refused opens are counted too, so 2 proves that Check Again reached the device instead of
    // only repeating the last result.
    ASSERT_TRUE(waitUntil([&] { return microphone.starts() == 2; }));
    settle();
    EXPECT_TRUE(visibleIn(u"recordPanel"_s, u"microphone.checkAgain"_s));

    // The next Record tries the device again, and it opens.
    click(u"primaryAction"_s);
    ASSERT_TRUE(waitUntil([&] { return microphone.running(); })) << voice().status().toStdString();
    EXPECT_EQ(microphone.starts(), 3);
    // The old failure must leave the panel once the device runs, not only when the recording is
    // over.
    EXPECT_TRUE(waitUntil([&] { return !visibleIn(u"recordPanel"_s, u"microphone.checkAgain"_s); }));
    feed(1.0);
    recordKey();
    ASSERT_TRUE(waitUntil([&] { return voice().phase() == VoiceCaptureModel::Phase::saved; }, std::chrono::seconds(60)))
        << voice().status().toStdString();
}

TEST_F(CaptureStartUp, WithoutAMicrophoneThePageSaysNoneWasFound) {
    const QString sentence = u"No microphone was found. Connect one, then try again."_s;
    microphone.unplug();
    load();
    ASSERT_TRUE(waitUntil([&] { return visibleIn(u"notices"_s, u"microphoneBanner"_s); }));
    EXPECT_EQ(within(u"notices"_s, u"microphoneBanner"_s)->property("title").toString(), u"No microphone found"_s);
    EXPECT_EQ(within(u"notices"_s, u"microphoneBanner"_s)->property("message").toString(),
              u"Connect a microphone, then check again."_s);
    EXPECT_EQ(voice().availabilityMessage(), sentence);
    click(u"primaryAction"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"recordPanel"_s); }));
    EXPECT_EQ(text(u"recordStatus"_s), sentence);
    // With no device present, pressing Record shows the sentence but does not try to open
    // anything.
    EXPECT_EQ(microphone.starts(), 0);
    // The panel says it once: its banner, beside the status, says what to do.
    ASSERT_TRUE(waitUntil([&] { return visibleIn(u"recordPanel"_s, u"microphone.checkAgain"_s); }));
    // count() matches whole texts, so the banner's own wording does not count as a second telling.
    // The wait above makes sure the banner is already there to be counted.
    EXPECT_EQ(shownSayings(u"recordPanel"_s).count(sentence), 1);
    saveLightAndDark(u"capture"_s, u"record-panel-no-microphone"_s);
}

TEST_F(CaptureStartUp, WithoutTheHelperTheModelPaneSaysWhereItBelongsAndTheRecordingWaits) {
    // A fatal failure inside the helper would otherwise end only the helper and let the test run
    // on with a half-made window.
    ASSERT_NO_FATAL_FAILURE(loadWithoutTheHelper(u"libexec/whisper-cli"_s));
    ASSERT_TRUE(waitUntil([&] { return shown(u"speechModelSetupBanner"_s); })) << voice().modelStatus().toStdString();
    const QString missing = voice().helperMissingSentence();
    EXPECT_TRUE(missing.contains(u"libexec/vellora/whisper-cli"_s));
    EXPECT_EQ(text(u"speechModelSetupBanner"_s, "message"), missing);
    EXPECT_FALSE(visibleIn(u"notices"_s, u"setupBannerDownload"_s)) << "the model is installed: nothing to download";

    startByKey();
    feed(1.0);
    ASSERT_TRUE(waitUntil([&] { return shown(u"compactStop"_s); }));
    EXPECT_EQ(text(u"compactStatus"_s), u"Kept on this computer; the note follows once the transcription helper is in place."_s)
        << "the compact window waits for the helper, not for the model";
    recordKey();
    ASSERT_TRUE(waitUntil([&] { return !voice().isRecordingBusy(); }, std::chrono::seconds(60)))
        << voice().status().toStdString();
    // The phase is failed although nothing is lost: awaitingSpeechModel() and the list on disk
    // tell a kept recording from a real failure.
    EXPECT_EQ(voice().phase(), VoiceCaptureModel::Phase::failed);
    EXPECT_TRUE(voice().awaitingSpeechModel());
    EXPECT_TRUE(voice().status().contains(u"libexec/vellora/whisper-cli"_s)) << voice().status().toStdString();
    EXPECT_EQ(waiting().size(), 1);

    // Settings › Models says the same: the model is there, the helper is not.
    ASSERT_TRUE(waitUntil([&] { return notes().windowLayout().isFull(); }));
    settle();
    // The pane is chosen before the section opens, so settings come up on Models at once.
    notes().navigation().setSettingsPane(SettingsPane::models);
    notes().navigation().setSection(u"settings"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"modelBadge:"_s + model.id); })) << notes().section().toStdString();
    EXPECT_EQ(text(u"modelBadge:"_s + model.id), u"Helper missing"_s);
    EXPECT_EQ(text(u"modelRow:"_s + model.id, "detail"), missing);
    QObject* pane = findByName(window, u"speechModelSettings"_s)->property("pane").value<QObject*>();
    // Only the ending is compared, which leaves the footer's opening free. "One recording" agrees
    // with the single entry counted above.
    EXPECT_TRUE(pane->property("footer").toString().endsWith(
        u" One recording is waiting for the transcription helper and will be transcribed once it is in place."_s))
        << pane->property("footer").toString().toStdString();
    saveLightAndDark(u"settings"_s, u"models-helper-missing"_s);

    // Once the helper is there, the next launch turns it into a note.
    ASSERT_TRUE(QFile::copy(binaryPath(u"tools/fake-whisper-cli"_s), helperPath));
    relaunch();
    ASSERT_TRUE(waitUntil([&] { return !store().list().empty(); }, std::chrono::seconds(60))) << voice().status().toStdString();
    EXPECT_TRUE(waiting().isEmpty());
}

} // namespace
