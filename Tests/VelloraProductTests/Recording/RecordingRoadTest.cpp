// The road users take most: Record, speak, stop, a note; and what happens to
#include "HeldLibrary.h"
// the audio when no speech model is there yet.
#include "RecordingTestSupport.h"

#include "VelloraProduct/Models/Recording/SavedRecording.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimer>

namespace vellora {
namespace {

using Phase = VoiceCaptureModel::Phase;
using test::HeldLibrary;
using test::runTask;
using test::waitUntil;

class RecordingRoad : public test::RecordingFixture {
protected:
    // A recording stopped while the speech model was missing, whose
    // transcript an earlier run stored before it stopped short of the note.
    void transcriptStoredWithoutItsNote(const QString& words, VoiceSession& session) {
        runTask(voice().checkModel());
        startRecording();
        feed(1.0);
        runTask(voice().stop(), std::chrono::seconds(30));
        ASSERT_TRUE(voice().awaitingSpeechModel());
        session = store().voiceSession(voice().selected()->id);
        ASSERT_EQ(session.capture, VoiceCaptureState::inputClosed);
        store().applyVoiceEvent(session.id, QStringLiteral("record-final-v1"), session.revision,
                                VoiceSessionChange::finalTranscript(VoiceTranscriptItem{QStringLiteral("record-final-v1"), 0,
                                                                                        VoiceTranscriptSpeaker::user, words}));
        session = store().voiceSession(session.id);
    }
};

// The stand-in's transcript: "Heard <s> seconds in <language>" and "peak <n>".
double heardSeconds(const QString& transcript) {
    const auto match = QRegularExpression(QStringLiteral("Heard ([0-9.]+) seconds")).match(transcript);
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

TEST_F(RecordingRoad, aRecordingBecomesANoteWithItsReceiptAndKeepsItsJournal) {
    installModel();
    runTask(voice().checkModel());
    ASSERT_TRUE(voice().modelReady()) << voice().modelStatus().toStdString();
    int saves = 0;
    QObject::connect(&notes().recordingSaved(), &SavedRecordingEvents::saved, [&](SavedRecording where) {
        EXPECT_EQ(where, SavedRecording::onThisMac);
        ++saves;
    });

    startRecording();
    feed(2.0);
    EXPECT_EQ(voice().phase(), Phase::capturing);
    EXPECT_EQ(voice().status(), QStringLiteral("Recording"));
    EXPECT_EQ(voice().timerText(), QStringLiteral("00:02"));
    runTask(voice().stop(), std::chrono::seconds(30));

    ASSERT_EQ(voice().phase(), Phase::saved) << voice().status().toStdString();
    EXPECT_EQ(voice().status(), QStringLiteral("Note saved"));
    ASSERT_TRUE(voice().selected() && voice().selected()->noteReceipt);
    const VoiceSession session = *voice().selected();
    EXPECT_EQ(session.capture, VoiceCaptureState::inputClosed);
    EXPECT_EQ(session.noteReceipt->noteID, QStringLiteral("local-voice-") + session.id);
    EXPECT_EQ(session.noteReceipt->finalItemCount, 1);
    EXPECT_NEAR(heardSeconds(voice().transcript()), 2.0, 0.05);
    EXPECT_EQ(saves, 1);

    const auto stored = store().list();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].id, session.noteReceipt->noteID);
    EXPECT_TRUE(stored[0].body().contains(QStringLiteral("Heard 2.0 seconds")));
    // The note's title is the transcript's first line, as the stand-in wrote it.
    EXPECT_EQ(stored[0].title, voice().transcript().split(QLatin1Char('\n')).first());
    EXPECT_TRUE(QFile::exists(sessionFolder(session.id) + QStringLiteral("/source.pcm")));
    const CaptureAudioCheckpoint checkpoint =
        CaptureAudioJournal::readCheckpoint(sessionFolder(session.id), QUuid::fromString(session.id), true);
    EXPECT_TRUE(checkpoint.inputClosed);
    EXPECT_EQ(checkpoint.bytes, 96'000);
    EXPECT_TRUE(exportsOf(session.id).isEmpty());
    ASSERT_EQ(voice().sessions().size(), 1u);

    // Finalising again shows the note and writes nothing.
    const qint64 revision = store().voiceSession(session.id).revision;
    runTask(voice().recover(session));
    EXPECT_EQ(voice().phase(), Phase::saved);
    EXPECT_EQ(voice().status(), QStringLiteral("Note saved"));
    EXPECT_EQ(store().voiceSession(session.id).revision, revision);
    EXPECT_EQ(store().list().size(), 1u);
    EXPECT_EQ(saves, 1) << "showing a stored note is not a save";
}

TEST_F(RecordingRoad, withoutAModelTheRecordingWaitsAndADownloadTurnsTheWaitingOnesIntoNotes) {
    runTask(voice().checkModel());
    EXPECT_EQ(voice().modelState().kind, SpeechModelState::Kind::notInstalled);
    QStringList waiting;
    for (int i = 0; i < 3; ++i) {
        startRecording();
        feed(1.0);
        runTask(voice().stop(), std::chrono::seconds(30));
        ASSERT_EQ(voice().phase(), Phase::failed);
        EXPECT_TRUE(voice().awaitingSpeechModel());
        EXPECT_EQ(voice().status(),
                  QStringLiteral("Recording saved on this computer. Download the speech model to turn it into a note."));
        waiting.append(voice().selected()->id);
    }
    EXPECT_EQ(voice().pendingTranscriptions(), 3);
    EXPECT_EQ(test::readBytes(libraryFolder() + QStringLiteral("/speech-pending.json")),
              QJsonDocument(QJsonArray::fromStringList(waiting)).toJson(QJsonDocument::Compact).toStdString());
    EXPECT_EQ(test::modeOf(libraryFolder() + QStringLiteral("/speech-pending.json")), 0600u);

    // The first recovery ends while a library request starts: the pass stops
    // before the second, which stays listed with the third.
    QObject::connect(&voice(), &VoiceCaptureModel::recordingSaved, [&] { notes().setBusy(true); });
    voice().downloadModel();
    EXPECT_TRUE(voice().isDownloading());
    EXPECT_EQ(voice().modelState().kind, SpeechModelState::Kind::downloading);
    ASSERT_TRUE(waitUntil([&] { return store().list().size() == 1 && !voice().isRecordingBusy(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(voice().modelReady());
    EXPECT_FALSE(voice().isDownloading());
    EXPECT_TRUE(tunnel.tunnels().contains(QStringLiteral("huggingface.co:443")));
    ASSERT_TRUE(waitUntil([&] { return voice().pendingTranscriptions() == 2; }));
    EXPECT_EQ(store().list()[0].id, QStringLiteral("local-voice-") + waiting[0]);

    // The next pass, once nothing is in the way, finishes the rest in turn.
    notes().setBusy(false);
    QObject::disconnect(&voice(), &VoiceCaptureModel::recordingSaved, nullptr, nullptr);
    runTask(voice().checkModel());
    ASSERT_TRUE(waitUntil([&] { return store().list().size() == 3 && !voice().isRecordingBusy(); }, std::chrono::seconds(60)));
    EXPECT_EQ(voice().pendingTranscriptions(), 0);
    EXPECT_FALSE(QFile::exists(libraryFolder() + QStringLiteral("/speech-pending.json")));
}

TEST_F(RecordingRoad, aWaitingRecordingHeldByAnotherWindowStaysListed) {
    runTask(voice().checkModel());
    startRecording();
    feed(1.0);
    runTask(voice().stop(), std::chrono::seconds(30));
    const QString id = voice().selected()->id;
    ASSERT_EQ(voice().pendingTranscriptions(), 1);

    installModel();
    const auto lease = CaptureAudioJournal::acquireRecovery(sessionFolder(id));
    runTask(voice().checkModel());
    ASSERT_TRUE(waitUntil(
        [&] { return voice().phase() == Phase::failed && voice().status().contains(QStringLiteral("another window")); }));
    EXPECT_EQ(voice().pendingTranscriptions(), 1);
    EXPECT_TRUE(voice().sessionsAwaitingModel().contains(id));
    lease->release();
}

TEST_F(RecordingRoad, aStoredTranscriptWithoutItsNoteResumesAtSavingTheNote) {
    VoiceSession session;
    ASSERT_NO_FATAL_FAILURE(transcriptStoredWithoutItsNote(QStringLiteral("Kept words\nsecond line"), session));

    QStringList statuses;
    QObject::connect(&voice(), &VoiceCaptureModel::changed, [&] {
        if (statuses.isEmpty() || statuses.last() != voice().status()) statuses.append(voice().status());
    });
    runTask(voice().recover(session));
    EXPECT_EQ(voice().phase(), Phase::saved);
    EXPECT_TRUE(statuses.contains(QStringLiteral("Saving note…")));
    EXPECT_FALSE(statuses.contains(QStringLiteral("Transcribing on this computer…")));
    const auto stored = store().list();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].title, QStringLiteral("Kept words"));
    EXPECT_EQ(voice().pendingTranscriptions(), 0);
}

// Another program holds the library until the window's loop has turned
// forty times; what runs at the release sees what the window showed while
// the library was held.
constexpr int heldTurns = 40;

// Creating the session waits for a library another program holds on the
// store's side, not on the main thread: the window keeps turning (and here
// its turns let the other program go), and the recording then starts.
TEST_F(RecordingRoad, aLibraryHeldByAnotherProgramDoesNotStopTheWindowWhileTheRecordingStarts) {
    runTask(voice().checkModel());
    store().list();
    bool createdWhileHeld = true;
    HeldLibrary other(libraryFolder());
    ASSERT_TRUE(other.hold(heldTurns, [&] { createdWhileHeld = voice().selected().has_value(); }));

    startRecording();
    EXPECT_GE(other.turns(), heldTurns);
    EXPECT_FALSE(createdWhileHeld) << "the session cannot be made while another program holds the library";
    ASSERT_TRUE(voice().selected());
    EXPECT_EQ(store().voiceSession(voice().selected()->id).capture, VoiceCaptureState::preparing);
    feed(0.5);
    EXPECT_EQ(voice().phase(), Phase::capturing);
    runTask(voice().stop(), std::chrono::seconds(30));
    EXPECT_TRUE(voice().awaitingSpeechModel()) << voice().status().toStdString();
}

// The first level report's "capturing" and a failed capture's "interrupted"
// wait for a library another program holds on a worker: the window keeps
// turning, and the mark is stored once the library is free.
struct HeldMarkCase : test::NamedCase {
    bool failure; // else the first level report
};
class MarkWhileHeld : public RecordingRoad, public ::testing::WithParamInterface<HeldMarkCase> {};

TEST_P(MarkWhileHeld, keepsTheWindowTurningAndStoresTheMarkOnceTheLibraryIsFree) {
    runTask(voice().checkModel());
    startRecording();
    const bool failure = GetParam().failure;
    if (failure) {
        feed(0.5);
        ASSERT_TRUE(waitUntil([&] { return voice().phase() == Phase::capturing; }));
    }
    const QString id = voice().selected()->id;
    const VoiceCaptureState expected = failure ? VoiceCaptureState::interrupted : VoiceCaptureState::capturing;
    bool markedWhileHeld = true;
    HeldLibrary other(libraryFolder());
    ASSERT_TRUE(other.hold(heldTurns, [&] { markedWhileHeld = voice().selected()->capture == expected; }));

    if (failure) {
        microphone.changeDevice();
    } else {
        feed(0.2);
    }
    ASSERT_TRUE(waitUntil([&] { return voice().selected() && voice().selected()->capture == expected; }));
    EXPECT_GE(other.turns(), heldTurns);
    EXPECT_FALSE(markedWhileHeld) << "the mark cannot be stored while another program holds the library";
    EXPECT_EQ(store().voiceSession(id).capture, expected);
    EXPECT_EQ(voice().phase(), failure ? Phase::failed : Phase::capturing);
    if (!failure) runTask(voice().stop(), std::chrono::seconds(30));
}

INSTANTIATE_TEST_SUITE_P(Marks, MarkWhileHeld,
                         ::testing::Values(HeldMarkCase{{"firstLevelReport"}, false}, HeldMarkCase{{"captureFailure"}, true}),
                         test::caseName);

// Saving the note waits for a library another program holds on the store's
// side, not on the main thread, and the note is then saved.
TEST_F(RecordingRoad, aLibraryHeldByAnotherProgramDoesNotStopTheWindowWhileTheNoteIsSaved) {
    VoiceSession session;
    ASSERT_NO_FATAL_FAILURE(transcriptStoredWithoutItsNote(QStringLiteral("Kept words"), session));
    bool savedWhileHeld = true;
    HeldLibrary other(libraryFolder());
    ASSERT_TRUE(other.hold(heldTurns, [&] { savedWhileHeld = voice().phase() == Phase::saved; }));

    runTask(voice().recover(session));
    EXPECT_GE(other.turns(), heldTurns);
    EXPECT_FALSE(savedWhileHeld) << "the note cannot be saved while another program holds the library";
    EXPECT_EQ(voice().phase(), Phase::saved) << voice().status().toStdString();
    EXPECT_EQ(voice().status(), QStringLiteral("Note saved"));
    const auto stored = store().list();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].title, QStringLiteral("Kept words"));
    ASSERT_TRUE(voice().selected() && voice().selected()->noteReceipt);
    EXPECT_EQ(voice().selected()->noteReceipt->noteID, stored[0].id);
}

// The reads of a stored recording (the history, the finish's session read,
// the transcript of a session chosen from the history) run beside the
// window: while another program holds a library the window has not opened
// yet, the window keeps turning, and what it reads arrives once the other
// program lets go.
struct HeldReadCase : test::NamedCase {
    std::function<QCoro::Task<>(VoiceCaptureModel&, const VoiceSession&)> read;
    bool showsTheRecording; // else the history lists it
};
class ReadWhileHeld : public RecordingRoad, public ::testing::WithParamInterface<HeldReadCase> {};

TEST_P(ReadWhileHeld, keepsTheWindowTurningAndShowsWhatWasStored) {
    VoiceSession saved;
    {
        // Stored by an earlier run, on a connection of its own.
        LocalNotesStore earlier(libraryFolder());
        saved = earlier.createVoiceSession(QUuid::createUuid(), VoiceSessionMode::record, QStringLiteral("verbatim-record-v1"));
        const auto change = [&](const VoiceSessionChange& made, const QString& key) {
            saved = earlier.applyVoiceEvent(saved.id, key, saved.revision, made);
        };
        const auto key = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
        change(VoiceSessionChange::capture(VoiceCaptureState::capturing), key());
        change(VoiceSessionChange::capture(VoiceCaptureState::inputClosed), key());
        change(VoiceSessionChange::finalTranscript(VoiceTranscriptItem{
                   QStringLiteral("record-final-v1"), 0, VoiceTranscriptSpeaker::user, QStringLiteral("Kept words")}),
               QStringLiteral("record-final-v1"));
        change(VoiceSessionChange::saveRecording(QStringLiteral("Kept words"), 1), QStringLiteral("record-save-v1"));
    }
    ASSERT_TRUE(saved.noteReceipt);
    ASSERT_TRUE(waitUntil([&] { return !notes().busy(); }));
    store().closeLibrary();
    HeldLibrary other(libraryFolder());
    ASSERT_TRUE(other.hold(heldTurns));

    runTask(GetParam().read(voice(), saved));
    EXPECT_GE(other.turns(), heldTurns) << "the window kept turning while the library was held";
    if (GetParam().showsTheRecording) {
        EXPECT_EQ(voice().phase(), Phase::saved) << voice().status().toStdString();
        EXPECT_EQ(voice().status(), QStringLiteral("Note saved"));
        EXPECT_EQ(voice().transcript(), QStringLiteral("Kept words"));
        ASSERT_TRUE(voice().selected());
        EXPECT_EQ(voice().selected()->id, saved.id);
    } else {
        ASSERT_EQ(voice().sessions().size(), 1u) << voice().status().toStdString();
        EXPECT_EQ(voice().sessions()[0].id, saved.id);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reads, ReadWhileHeld,
    ::testing::Values(
        HeldReadCase{{"history"}, [](VoiceCaptureModel& voice, const VoiceSession&) { return voice.refreshHistory(); }, false},
        HeldReadCase{{"finishOfASavedRecording"},
                     [](VoiceCaptureModel& voice, const VoiceSession& session) { return voice.recover(session); },
                     true},
        HeldReadCase{{"sessionChosenFromTheHistory"},
                     [](VoiceCaptureModel& voice, const VoiceSession& session) { return voice.selectSession(session); },
                     true}),
    test::caseName);

TEST_F(RecordingRoad, silenceIsKeptButMakesNoNote) {
    installModel();
    runTask(voice().checkModel());
    startRecording();
    feed(1.0, 0.0);
    runTask(voice().stop(), std::chrono::seconds(30));
    EXPECT_EQ(voice().phase(), Phase::failed);
    EXPECT_EQ(voice().status(), QStringLiteral("No speech was detected. Your audio was kept; no empty note was created."));
    const QString id = voice().selected()->id;
    EXPECT_TRUE(store().list().empty());
    EXPECT_TRUE(exportsOf(id).isEmpty());
    EXPECT_TRUE(QFile::exists(sessionFolder(id) + QStringLiteral("/source.pcm")));
    EXPECT_TRUE(store().voiceItems(id, -1, 100).empty());
}

// Previews come at 4 s and then at least 4 s apart, each of the audio
// committed when it began; none is shown once the stop began.
TEST_F(RecordingRoad, previewsFollowTheirCadenceAndStopWithTheRecording) {
    installModel();
    runTask(voice().checkModel());
    std::vector<double> heard;
    bool shownAfterStop = false;
    QString last;
    QObject::connect(&voice(), &VoiceCaptureModel::changed, [&] {
        if (voice().preview() == last) return;
        last = voice().preview();
        if (voice().phase() != Phase::capturing) shownAfterStop = true;
        heard.push_back(heardSeconds(last));
    });
    startRecording();
    for (int step = 0; step < 150; ++step) {
        feed(0.1);
        // Give a running preview the time it takes, as a real input would.
        if (step % 10 == 9) waitUntil([] { return false; }, std::chrono::milliseconds(100));
    }
    runTask(voice().stop(), std::chrono::seconds(30));
    EXPECT_FALSE(shownAfterStop);
    ASSERT_GE(heard.size(), 2u);
    EXPECT_DOUBLE_EQ(heard[0], 4.0);
    for (std::size_t i = 1; i < heard.size(); ++i) EXPECT_GE(heard[i] - heard[i - 1], 4.0 - 1e-9) << i;
    EXPECT_TRUE(exportsOf(voice().selected()->id).isEmpty());
}

TEST_F(RecordingRoad, theThirtyMinuteLimitStopsAt29m59sAndMakesANote) {
    installModel();
    runTask(voice().checkModel());
    startRecording();
    const QByteArray second = test::tonePCM(1.0, 0.25);
    while (voice().isRecordingBusy() && voice().phase() != Phase::transcribing) {
        const double before = voice().seconds();
        ASSERT_LT(before, 1'800.0);
        if (!microphone.push(second)) break;
        ASSERT_TRUE(waitUntil([&] {
            return voice().seconds() > before || (voice().phase() != Phase::capturing && voice().phase() != Phase::preparing);
        }));
    }
    ASSERT_TRUE(waitUntil([&] { return !voice().isRecordingBusy(); }, std::chrono::seconds(120)));
    EXPECT_EQ(voice().phase(), Phase::saved) << voice().status().toStdString();
    EXPECT_EQ(voice().timerText(), QStringLiteral("29:59"));
    const QString id = voice().selected()->id;
    const CaptureAudioCheckpoint checkpoint = CaptureAudioJournal::readCheckpoint(sessionFolder(id), QUuid::fromString(id), true);
    EXPECT_EQ(checkpoint.bytes, 1'799LL * 48'000);
    EXPECT_LT(checkpoint.bytes, CaptureAudioJournal::maximumBytes);
    EXPECT_NEAR(heardSeconds(voice().transcript()), 1'799.0, 0.05);
}

TEST_F(RecordingRoad, aStopWhileTheJournalIsMadeCancelsTheSessionAndFinishesItsJournal) {
    // Pressed as soon as the session exists, while its journal is created.
    bool pressed = false;
    QObject::connect(&voice(), &VoiceCaptureModel::changed, [&] {
        if (pressed || !voice().selected() || voice().phase() != Phase::preparing) return;
        pressed = true;
        QTimer::singleShot(0, [&] { runTask(voice().stop()); });
    });
    runTask(voice().start());
    ASSERT_TRUE(pressed);
    EXPECT_EQ(voice().phase(), Phase::ready);
    EXPECT_EQ(voice().status(), QStringLiteral("Recording cancelled before the microphone started."));
    ASSERT_TRUE(voice().selected());
    const QString id = voice().selected()->id;
    EXPECT_EQ(store().voiceSession(id).capture, VoiceCaptureState::cancelled);
    EXPECT_TRUE(CaptureAudioJournal::readCheckpoint(sessionFolder(id), QUuid::fromString(id), true).inputClosed);
    EXPECT_FALSE(microphone.running());
    EXPECT_EQ(microphone.starts(), 0);
}

TEST_F(RecordingRoad, aRefusedMicrophoneFailsTheStartWithoutASession) {
    microphone.setAccess(MicrophoneAccess::denied);
    EXPECT_TRUE(voice().canStart());
    runTask(voice().start());
    ASSERT_TRUE(waitUntil([&] { return voice().phase() == Phase::failed; }));
    EXPECT_EQ(voice().status(), QStringLiteral("Allow Vellora microphone access in Settings to record a note."));
    EXPECT_TRUE(store().voiceSessions(QString(), 100).empty());
}

TEST_F(RecordingRoad, aCaptureFailureKeepsTheAudioAndMarksTheSessionInterrupted) {
    startRecording();
    feed(1.5);
    microphone.changeDevice();
    // The mark is stored off the window, after the failure is shown.
    ASSERT_TRUE(waitUntil(
        [&] { return voice().phase() == Phase::failed && voice().selected()->capture == VoiceCaptureState::interrupted; }));
    EXPECT_EQ(voice().status(), QStringLiteral("The microphone connection changed. Your saved audio is available in Sessions."));
    const QString id = voice().selected()->id;
    EXPECT_EQ(store().voiceSession(id).capture, VoiceCaptureState::interrupted);
    EXPECT_TRUE(QFile::exists(sessionFolder(id) + QStringLiteral("/source.pcm")));
    EXPECT_TRUE(QFile::exists(sessionFolder(id) + QStringLiteral("/capture.json")));
}

} // namespace
} // namespace vellora
