// The recording model's decision tables: what may start and why not, the
// title rule, the waiting list's reader, the speech-model sentences, sizes
// the history's pages and the meter's level history.
#include "RecordingTestSupport.h"
#include "TestCases.h"

#include "VelloraProduct/Models/Recording/LevelHistory.h"
#include "VelloraProduct/Models/Recording/PendingTranscriptions.h"
#include "VelloraProduct/Models/Recording/RecordingTitle.h"
#include "VelloraProduct/Models/Recording/VLBytes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vellora {
namespace {

using Phase = VoiceCaptureModel::Phase;
using test::runTask;
using test::waitUntil;

// The plain tests of this suite take the shared fixture unchanged. GoogleTest builds a new object
// for each of them, so folder, fake service, microphone and notes model start fresh and no test
// sees what another left behind.
class RecordingRules : public test::RecordingFixture {};

// ---- Availability ------------------------------------------------------------------

struct AvailabilityCase {
    // Handed to the name generator at the end of the table, so it must be unique within the table
    // and use only letters, digits and underscores, as GoogleTest requires of parameter names.
    const char* name;
    // Takes the base fixture because RecordingAvailability is declared below and itself needs this
    // type. The rows cast back down, which holds because the test passes its own object.
    std::function<void(test::RecordingFixture&)> arrange;
    bool canStart;
    // UTF-8 text, decoded with fromUtf8 because some sentences hold a middle dot. In a refused row
    // the same sentence is expected twice: as the availability message before the attempt and as
    // the status after it.
    const char* message;
};

// The rows' lambdas live outside the class and can't reach the fixture's protected members. These
// public accessors open just the two things the rows change.
class RecordingAvailability : public test::RecordingFixture, public ::testing::WithParamInterface<AvailabilityCase> {
public:
    NotesModel& model() { return notes(); }
    test::SyntheticMicrophone& input() { return microphone; }
};

// The arrange step runs before the first look at voice(), so the model's answer reflects the row's
// state. Rows that may start end after the two availability checks; only refused rows go on to
// call start().
TEST_P(RecordingAvailability, startOnlyWhenNothingIsInTheWay) {
    GetParam().arrange(*this);
    EXPECT_EQ(voice().canStart(), GetParam().canStart);
    EXPECT_EQ(voice().availabilityMessage(), QString::fromUtf8(GetParam().message));
    if (GetParam().canStart) return;
    // A refused start publishes the sentence and leaves the phase alone.
    const Phase before = voice().phase();
    // The task is run to its end before the checks, so the phase compared with the earlier one is
    // the settled phase and not one in passing.
    runTask(voice().start());
    EXPECT_EQ(voice().phase(), before);
    EXPECT_EQ(voice().status(), QString::fromUtf8(GetParam().message));
    // Only the prefix is matched, so the reason logged after it can be reworded without touching
    // this test.
    EXPECT_TRUE(log.sink->contains(DiagnosticCategory::capture, QStringLiteral("Record start blocked: ")));
}

// Each row changes one thing on a local, signed-out library, and the first changes nothing. A
// denied microphone still leaves canStart true and only replaces the sentence. The last four rows
// set different flags but expect one shared sentence, so a new kind of blocking request can follow
// their pattern.
INSTANTIATE_TEST_SUITE_P(
    RecordingRules, RecordingAvailability,
    ::testing::Values(
        AvailabilityCase{"allowed", [](auto&) {}, true, "Local transcription · Free forever · No account needed"},
        AvailabilityCase{"microphoneDenied",
                         [](auto& f) { static_cast<RecordingAvailability&>(f).input().setAccess(MicrophoneAccess::denied); },
                         true,
                         "The microphone could not be opened. Check the input in your system's Sound settings, under Input."},
        AvailabilityCase{"cloudLibrary", [](auto& f) { static_cast<RecordingAvailability&>(f).model().setIsLocal(false); }, false,
                         "This library records in the cloud with Vellora Pro. Choose On this computer to record "
                         "locally for free."},
        AvailabilityCase{"talkMode",
                         [](auto& f) { static_cast<RecordingAvailability&>(f).model().voice().setMode(VoiceSessionMode::talk); },
                         // Signed out: the cloud talk engine's own blocker.
                         false, "Talk runs in the cloud with Pro. Sign in to Vellora Pro to talk to your notes."},
        AvailabilityCase{"libraryRequest", [](auto& f) { static_cast<RecordingAvailability&>(f).model().setBusy(true); }, false,
                         "Wait for the current library request to finish."},
        AvailabilityCase{"accountRequest", [](auto& f) { static_cast<RecordingAvailability&>(f).model().setAccountBusy(true); },
                         false, "Wait for the current library request to finish."},
        AvailabilityCase{"switchingLibrary",
                         [](auto& f) { static_cast<RecordingAvailability&>(f).model().setSwitchingWorkspace(true); }, false,
                         "Wait for the current library request to finish."},
        AvailabilityCase{"deletion", [](auto& f) { static_cast<RecordingAvailability&>(f).model().setDeletionInFlight(true); },
                         false, "Wait for the current library request to finish."}),
    vellora::test::caseName);

// Before any check has run, the two views of the speech model differ: the overall state still says
// checking, while availability() for the catalog's one model already answers not installed.
TEST_F(RecordingRules, aNewModelReadsItsDefaultsAndShowsReady) {
    EXPECT_EQ(voice().phase(), Phase::ready);
    EXPECT_EQ(voice().status(), QStringLiteral("Ready to record"));
    EXPECT_EQ(voice().language(), QStringLiteral("en"));
    EXPECT_EQ(voice().speechModel(), model);
    EXPECT_EQ(voice().modelState().kind, SpeechModelState::Kind::checking);
    EXPECT_EQ(voice().availability(model), LocalSpeechModelAvailability::notInstalled());
}

// The meter keeps the newest levels, oldest first: a full history drops its
// oldest level for each new one, and a cleared one reads as silence.
TEST(LevelHistoryRule, keepsTheNewestLevelsOldestFirst) {
    // Pushing five levels more than fit makes the expected loss easy to follow: 0.00 to 0.04 fall
    // out, so the oldest level left is pushed[5], which is 0.05.
    LevelHistory history;
    EXPECT_TRUE(history.empty());
    EXPECT_EQ(history.newest(), 0.0);
    std::vector<double> pushed;
    for (int i = 0; i < int(LevelHistory::capacity) + 5; ++i) {
        pushed.push_back(i / 100.0);
        history.push(pushed.back());
    }
    ASSERT_EQ(history.size(), LevelHistory::capacity);
    // The form of std::equal with four iterators also compares the lengths, so a history with
    // missing or extra levels fails here even if the shared part agrees.
    EXPECT_TRUE(std::equal(history.begin(), history.end(), pushed.end() - LevelHistory::capacity, pushed.end()));
    EXPECT_EQ(history.newest(), pushed.back());
    const QList<double> list = history.toList();
    ASSERT_EQ(list.size(), qsizetype(LevelHistory::capacity));
    EXPECT_EQ(list.front(), pushed[5]);
    EXPECT_EQ(list.back(), pushed.back());

    // Equality depends on order as well as content: the same two levels swapped make a different
    // history.
    EXPECT_EQ((LevelHistory{0.1, 0.2}), (LevelHistory{0.1, 0.2}));
    EXPECT_NE((LevelHistory{0.1, 0.2}), (LevelHistory{0.2, 0.1}));
    history.clear();
    EXPECT_TRUE(history.toList().isEmpty());
    EXPECT_EQ(history.newest(), 0.0);
}

// Minutes and seconds are padded to two digits. 75 seconds are one minute and 15 left over, so
// "01:15"; 1,799 are 29 minutes and 59, one second short of "30:00".
TEST(RecordingTimer, wholeMinutesAndSeconds) {
    const std::pair<qint64, const char*> rows[] = {{0, "00:00"}, {59, "00:59"}, {60, "01:00"}, {75, "01:15"}, {1'799, "29:59"}};
    for (const auto& [seconds, text] : rows) EXPECT_EQ(elapsedTimerText(seconds), QString::fromLatin1(text)) << seconds;
}

// ---- The title rule ------------------------------------------------------------------

struct TitleCase {
    const char* name;
    QString transcript;
    QString title;
};

// The title rule is a pure function of the transcript, so this suite needs no recording fixture
// and also runs where the sandbox is unavailable.
class RecordingTitleRule : public ::testing::TestWithParam<TitleCase> {};

TEST_P(RecordingTitleRule, firstLineCutToSeventyCharacters) {
    EXPECT_EQ(recordingTitle(GetParam().transcript), GetParam().title);
}

// Thirty characters over the limit, all of one code unit, so the expected title is simply the
// first 70.
const QString hundred = QString(100, QLatin1Char('a'));
// One visible character made of three emoji and two joiners, eight UTF-16 units in all. A cut
// after 70 units would end inside the ninth family; the rule has to count whole visible
// characters, so 71 families become 70, or 560 units.
const QString emoji = QStringLiteral("👩‍👩‍👧");

// The rows fix the edges of the rule. Spaces around the first line are kept, CR LF ends a line
// without leaving the CR behind, and empty lines before the text are skipped, with U+2028 counting
// as a line end too. A transcript with no text on any line gets the fallback title.
INSTANTIATE_TEST_SUITE_P(
    RecordingRules, RecordingTitleRule,
    ::testing::Values(TitleCase{"twoLines", QStringLiteral(" first line \nsecond"), QStringLiteral(" first line ")},
                      TitleCase{"crlfEndsALine", QStringLiteral("first\r\nsecond"), QStringLiteral("first")},
                      TitleCase{"leadingBlankLines", QStringLiteral("\r\n\u2028\nwords"), QStringLiteral("words")},
                      TitleCase{"hundredCharacters", hundred, QString(70, QLatin1Char('a'))},
                      TitleCase{"emojiCountAsOne", emoji.repeated(71), emoji.repeated(70)},
                      TitleCase{"noLine", QStringLiteral("\n\r\n"), QStringLiteral("Voice note")}),
    vellora::test::caseName);

// ---- The waiting list's reader -------------------------------------------------------------

struct PendingCase {
    const char* name;
    QByteArray content;
    QStringList ids;
};

const QString lowerID = QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301");

// JSON allows white space after the value, so padding changes the file's size and nothing else.
// The one-entry list is 40 bytes long, so 999,959 spaces bring it to 999,999. The size must not be
// smaller than the JSON, or the count would go negative.
QByteArray padded(const QByteArray& json, qsizetype size) { return json + QByteArray(size - json.size(), ' '); }

class PendingListReader : public ::testing::TestWithParam<PendingCase> {};

// The bytes go straight to the list's path, past write(), so the reader meets content that the
// writer would not produce, such as foreign entries or an object.
TEST_P(PendingListReader, keepsOnlyLowerCaseSessionIDsOfASmallArray) {
    test::TempFolder folder;
    const PendingTranscriptions list(folder.path());
    test::writeBytes(list.path(), GetParam().content.toStdString());
    EXPECT_EQ(list.read(), GetParam().ids);
}

// Serves two tests: as input for the size rows, and as the exact bytes the writer must produce,
// which fixes the compact form without spaces or a final line break.
const QByteArray listed = QByteArrayLiteral("[\"3f2504e0-4f89-41d3-9a0c-0305e82c3301\"]");

// The size limit is exclusive: 999,999 bytes are read and 1,000,000 give an empty list, though
// both hold the same valid entry. An ID in upper case is dropped even when its lower-case twin is
// kept, and duplicates pass through, so whoever uses the list must cope with the same ID twice.
INSTANTIATE_TEST_SUITE_P(
    RecordingRules, PendingListReader,
    ::testing::Values(
        PendingCase{"upperCaseAndForeignDropped",
                    "[\"3F2504E0-4F89-41D3-9A0C-0305E82C3301\",\"not-a-uuid\",\"3f2504e0-4f89-41d3-9a0c-0305e82c3301\"]",
                    {lowerID}},
        PendingCase{"justBelowTheLimit", padded(listed, 999'999), {lowerID}},
        PendingCase{"atTheLimit", padded(listed, 1'000'000), {}},
        PendingCase{"anObject", "{\"ids\":[\"3f2504e0-4f89-41d3-9a0c-0305e82c3301\"]}", {}},
        PendingCase{"duplicatesStay",
                    "[\"3f2504e0-4f89-41d3-9a0c-0305e82c3301\",\"3f2504e0-4f89-41d3-9a0c-0305e82c3301\"]",
                    {lowerID, lowerID}}),
    vellora::test::caseName);

// Writing an empty list removes the file instead of storing "[]", and reading a missing file gives
// an empty list, so both ways of having nothing waiting look the same to the reader.
TEST(PendingListWriter, anEmptyListDeletesTheFileAndAWrittenOneIsPrivate) {
    test::TempFolder folder;
    const PendingTranscriptions list(folder.path());
    list.write({lowerID});
    EXPECT_EQ(test::readBytes(list.path()), listed.toStdString());
    EXPECT_EQ(test::modeOf(list.path()), 0600u);
    list.write({});
    EXPECT_FALSE(QFile::exists(list.path()));
    EXPECT_TRUE(list.read().isEmpty());
}

// ---- Speech-model states and sentences ------------------------------------------------------

struct ModelStateCase {
    const char* name;
    // Receives the installed path, the partial download's path and the true model bytes. A row
    // writes whichever file its state needs; the first writes neither.
    std::function<void(const QString& installed, const QString& partial, const std::string& bytes)> arrange;
    SpeechModelState::Kind kind;
    bool ready;
    const char* status;
};

class SpeechModelStates : public test::RecordingFixture, public ::testing::WithParamInterface<ModelStateCase> {};

// The first check runs on an empty folder, the row then puts its files in place, and the second
// check has to notice them. A state remembered from the first check would fail every row but the
// first.
TEST_P(SpeechModelStates, theCheckPublishesTheChosenModelsStateAndSentence) {
    runTask(voice().checkModel()); // makes the store, so that its file names are known
    // This second store has no transport and is used only to ask where the installed and partial
    // files belong, so the rows don't repeat the naming scheme.
    auto models = std::make_shared<LocalSpeechModels>(modelFolder(), nullptr, QList<LocalSpeechModel>{model});
    GetParam().arrange(models->fileURL(model), models->partialURL(model), *bytes);
    runTask(voice().checkModel());
    EXPECT_EQ(voice().modelState().kind, GetParam().kind);
    EXPECT_EQ(voice().modelReady(), GetParam().ready);
    EXPECT_EQ(voice().modelStatus(), QString::fromUtf8(GetParam().status));
    EXPECT_FALSE(voice().checkingModel());
}

// Sets mode 0600 after writing, so the result does not depend on the umask of the test run,
// matching what installModel() does.
void writePrivate(const QString& path, const std::string& bytes) {
    test::writeBytes(path, bytes);
    ::chmod(QFile::encodeName(path).constData(), 0600);
}

// The fabricated model has 8,192 bytes: 4,096 are 50 %, 4,095 are 49 %.
INSTANTIATE_TEST_SUITE_P(
    RecordingRules, SpeechModelStates,
    ::testing::Values(
        ModelStateCase{"notInstalled", [](auto&, auto&, auto&) {}, SpeechModelState::Kind::notInstalled, false,
                       "Download the Test model, 1 MB, to transcribe on this computer."},
        ModelStateCase{"half", [](auto&, auto& partial, auto& bytes) { writePrivate(partial, bytes.substr(0, 4'096)); },
                       SpeechModelState::Kind::notInstalled, false,
                       "The Test model download stopped at 50%. Download resumes where it stopped."},
        ModelStateCase{"justBelowHalf", [](auto&, auto& partial, auto& bytes) { writePrivate(partial, bytes.substr(0, 4'095)); },
                       SpeechModelState::Kind::notInstalled, false,
                       "The Test model download stopped at 49%. Download resumes where it stopped."},
        ModelStateCase{"oneByte", [](auto&, auto& partial, auto& bytes) { writePrivate(partial, bytes.substr(0, 1)); },
                       SpeechModelState::Kind::notInstalled, false,
                       "The Test model download stopped at 0%. Download resumes where it stopped."},
        ModelStateCase{"damaged",
                       [](auto& installed, auto&, auto& bytes) { writePrivate(installed, std::string(bytes.size(), 'x')); },
                       SpeechModelState::Kind::problem, false,
                       "The Test model is incomplete or damaged. Repair downloads a verified copy; your recordings are kept."},
        ModelStateCase{"ready", [](auto& installed, auto&, auto& bytes) { writePrivate(installed, bytes); },
                       SpeechModelState::Kind::ready, true, "Test model ready · Transcribes on this computer, offline"}),
    vellora::test::caseName);

// Megabytes are rounded to whole numbers and never shown below 1. The unit is chosen before
// rounding, so 999,999,999 bytes read "1000 MB" and one byte more reads "1.00 GB". Gigabytes keep
// three digits in all: 1.00, 12.3, 123.
TEST(SpeechModelSizes, decimalUnits) {
    const std::pair<std::int64_t, const char*> rows[] = {{0, "1 MB"},
                                                         {77'691'713, "78 MB"},
                                                         {215'000'000, "215 MB"},
                                                         {999'999'999, "1000 MB"},
                                                         {1'000'000'000, "1.00 GB"},
                                                         {12'345'678'901, "12.3 GB"},
                                                         {123'456'789'012, "123 GB"}};
    for (const auto& [bytes, text] : rows) EXPECT_EQ(VLBytes::size(bytes), QString::fromLatin1(text)) << bytes;
}

TEST_F(RecordingRules, overlappingChecksRunOnceMore) {
    installModel();
    int checks = 0;
    // Counts changes from idle to checking, not signals, since the model may report other changes
    // during a check. The mutable flag lives in the lambda and carries the previous state between
    // calls.
    QObject::connect(&voice(), &VoiceCaptureModel::changed, [&, was = false]() mutable {
        if (voice().checkingModel() && !was) ++checks;
        was = voice().checkingModel();
    });
    // The first check is held without being awaited, so the three that follow arrive while it is
    // under way and end before it is collected.
    auto first = voice().checkModel();
    for (int i = 0; i < 3; ++i) runTask(voice().checkModel());
    runTask(std::move(first));
    EXPECT_EQ(checks, 1);
    EXPECT_FALSE(voice().checkingModel());
    const QStringList lines = log.sink->texts(DiagnosticCategory::capture);
    // Four calls leave two log lines: the first check, and one repeat that answers all three late
    // requests. With the single change counted above, this shows that the repeat runs before the
    // model reports itself idle.
    EXPECT_EQ(lines.filter(QStringLiteral("Speech model check: model=fabricated")).size(), 2);
}

// ---- History pages ---------------------------------------------------------------------------

class HistoryPages : public test::RecordingFixture, public ::testing::WithParamInterface<int> {};

// The order is newest first, with equal creation times settled by the larger ID. Sessions made in
// a tight loop can share a time, so without the second key the order would not be fixed. Both
// modes are mixed in, so neither may be left out.
TEST_P(HistoryPages, everySessionNewestFirst) {
    for (int i = 0; i < GetParam(); ++i)
        store().createVoiceSession(QUuid::createUuid(), i % 2 ? VoiceSessionMode::talk : VoiceSessionMode::record,
                                   QStringLiteral("verbatim-record-v1"));
    runTask(voice().refreshHistory());
    const auto& sessions = voice().sessions();
    ASSERT_EQ(static_cast<int>(sessions.size()), GetParam());
    for (std::size_t i = 1; i < sessions.size(); ++i) {
        const bool ordered = sessions[i - 1].createdAt > sessions[i].createdAt
                             || (sessions[i - 1].createdAt == sessions[i].createdAt && sessions[i - 1].id > sessions[i].id);
        EXPECT_TRUE(ordered) << i;
    }
}

// The parameter is a bare int without a name field, so the names are built here, such as
// "250Sessions". Zero covers the empty history, where the ordering loop has nothing to compare.
INSTANTIATE_TEST_SUITE_P(RecordingRules, HistoryPages, ::testing::Values(0, 100, 250),
                         [](const auto& info) { return std::to_string(info.param) + "Sessions"; });

// No model is installed, so the check finds none and the stopped recording is kept for later
// instead of transcribed. One second of tone gives it audio to keep.
TEST_F(RecordingRules, aWaitingRecordingShownFromTheHistorySaysSo) {
    runTask(voice().checkModel());
    startRecording();
    feed(1.0);
    runTask(voice().stop(), std::chrono::seconds(30));
    // Copied by value, because clearing the presentation drops the selection it is read from.
    const VoiceSession session = *voice().selected();
    voice().clearWorkspacePresentation();
    EXPECT_FALSE(voice().selected());
    EXPECT_EQ(voice().status(), QStringLiteral("Ready to record"));
    runTask(voice().selectSession(session));
    // Waiting for a model shares the failed phase with real failures; awaitingSpeechModel() is
    // what tells them apart, so code that looks at the phase alone would misread this recording.
    EXPECT_EQ(voice().phase(), Phase::failed);
    EXPECT_TRUE(voice().awaitingSpeechModel());
    EXPECT_EQ(voice().status(), QStringLiteral("Recording saved · It becomes a note once the speech model is downloaded"));
    EXPECT_EQ(notes().section(), QStringLiteral("capture"));
}

} // namespace
} // namespace vellora
