// Speed of a note's "Changed by Talk" section beside its baseline from the
// same run: the first page of a note's history (100 batches from 100
// conversations), read, checked for its conversations and laid out as rows,
// against the store's organizationHistory call plus 100 voiceSession reads
// (goal: within 1.5×).
#include "BenchmarkMain.h"
#include "NoSession.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Presenters/OrganizationViews/NoteTalkHistoryModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraSessionCore/VoiceNoteOperation.h"
#include "VelloraSessionCore/VoiceOrganizationProposal.h"
#include "VelloraSessionCore/VoiceSessionChange.h"

#include "EventWait.h"
#include "SameRun.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <limits>
#include <memory>

namespace {

using vellora::LocalNotesStore;
using vellora::NotesModel;

using bench::NoSession;

// Fills one temporary library on first use, then times two ways of reading a note's history from
// it. library() writes through a store of its own; the benchmarks open the same folder again, with
// a LocalNotesStore or with the NotesModel inside NoteHistory. Whichever benchmark comes first
// makes the library, so none depends on another having run. The folder belongs to a static, so the
// path stays valid while they run.
struct Library {
    QTemporaryDir folder;
    QString noteID;
    QString path() const { return folder.filePath(QStringLiteral("Local")); }
};

// One note changed by one batch from each of 100 conversations.
const Library& library() {
    // The static runs this lambda once. Each benchmark first asks for the library before its timed
    // loop, so the filling is not measured.
    static const std::unique_ptr<Library> made = [] {
        auto library = std::make_unique<Library>();
        LocalNotesStore store(library->path());
        notes::Note note = store.create(notes::NoteInput(std::nullopt, QStringLiteral("Log"), QStringLiteral("start"),
                                                         QStringList{}, std::nullopt, std::nullopt),
                                        QStringLiteral("n"));
        const auto instructions = store.currentVoiceInstructions();
        for (int i = 0; i < 100; ++i) {
            vellora::VoiceSession session =
                store.createVoiceSession(QUuid::createUuid(), vellora::VoiceSessionMode::talk, instructions.id);
            const auto event = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
            // The returned session replaces the old one, so the next event is sent with the
            // revision this one left.
            session = store.applyVoiceEvent(session.id, event(), session.revision,
                                            vellora::VoiceSessionChange::capture(vellora::VoiceCaptureState::capturing));
            session = store.applyVoiceEvent(
                session.id, event(), session.revision,
                vellora::VoiceSessionChange::finalTranscript(vellora::VoiceTranscriptItem{
                    QStringLiteral("t0"), 0, vellora::VoiceTranscriptSpeaker::user, QStringLiteral("Add a line")}));
            // The batch refers to transcript item t0, which the event above put in the session, so
            // it has to come after that event.
            store.applyOrganizationBatch(session.id, event(), instructions.id, {QStringLiteral("t0")},
                                         vellora::VoiceOrganizationProposal({vellora::VoiceNoteOperation::append(
                                             QStringLiteral("o"), note.id, note.revision, QStringLiteral("line"))}),
                                         false);
            // The note is not read back from the store, so its revision is counted up here. After
            // an append that named revision r the next names r + 1; without this all 100 would
            // name the first revision.
            note.revision += 1;
        }
        library->noteID = note.id;
        return library;
    }();
    return *made;
}

void storeHistoryAndSessions(LocalNotesStore& store) {
    const auto page = store.organizationHistory(std::nullopt, library().noteID, std::numeric_limits<qint64>::max(), 100);
    for (const auto& entry : page) benchmark::DoNotOptimize(store.voiceSession(entry.receipt.sessionID));
}

void BM_StoreHistoryAndSessions(benchmark::State& state) {
    LocalNotesStore store(library().path());
    for (auto _ : state) storeHistoryAndSessions(store);
}
BENCHMARK(BM_StoreHistoryAndSessions)->Unit(benchmark::kMillisecond);

// The section's history of the note over the local library.
struct NoteHistory {
    NoteHistory()
        : model(vellora::ProductService(vellora::ServiceConfiguration(QStringLiteral("http://127.0.0.1:9/api/v1/"),
                                                                      vellora::ServiceConfiguration::developmentBundleID, true),
                                        std::make_shared<NoSession>()),
                library().path(), false, vellora::BillingFollowUp({}, nullptr), vellora::AccountCheckRetry({}, {}),
                vellora::NotesPlatform{}) {
        history.setNotes(&model);
        history.setNoteID(library().noteID);
        // The constructor returns with the first page settled, so fullPage() can be asked at once.
        waitForThePage();
    }
    bool fullPage() const { return history.entries().size() == 100; }
    void firstPage() {
        history.load(false);
        waitForThePage();
        // The rows are taken after the wait, once loading() is false, so the measured time covers
        // load, wait and layout.
        benchmark::DoNotOptimize(history.rows());
    }
    // The page is read beside the window.
    void waitForThePage() {
        bench::waitUntil(&history, &vellora::NoteTalkHistoryModel::changed, [this] { return !history.loading(); });
    }
    // Declared before history, which is given a pointer to it, so the model is built first and
    // destroyed last.
    NotesModel model;
    vellora::NoteTalkHistoryModel history;
};

void BM_NoteHistoryFirstPage(benchmark::State& state) {
    NoteHistory section;
    // An error set before the loop keeps it from being entered, so a short page is reported as an
    // error and not as a fast time.
    if (!section.fullPage()) state.SkipWithError("the history is not a full page");
    for (auto _ : state) section.firstPage();
}
BENCHMARK(BM_NoteHistoryFirstPage)->Unit(benchmark::kMillisecond);

void BM_NoteHistoryAgainstTheStore(benchmark::State& state) {
    NoteHistory section;
    LocalNotesStore store(library().path());
    if (!section.fullPage()) state.SkipWithError("the history is not a full page");
    // With a batch of 1, each iteration times one firstPage() and then one store pass. Fastest
    // times of 6 ms and 5 ms would give a ratio of 1.2.
    bench::alternate(
        state, 1, [&] { section.firstPage(); }, [&] { storeHistoryAndSessions(store); }, 1.5);
}
BENCHMARK(BM_NoteHistoryAgainstTheStore)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return bench::runBenchmarks<QCoreApplication>(argc, argv); }
