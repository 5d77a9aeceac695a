// Speed of the local library: listing large libraries, one durable note save,
// and the two journal changes that turn a recording into a note.
#include "SameRun.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Store/SqliteStatement.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <limits>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace {

using vellora::LocalNotesStore;

// The number goes into the title alone: every note has the same two tags and the same
// 424-character body (53 characters, 8 times). So a larger library differs in its count of notes,
// not in their size.
notes::NoteInput sampleInput(int i) {
    return notes::NoteInput(std::nullopt, QStringLiteral("Note %1").arg(i),
                            QStringLiteral("A paragraph of a typical note body, written by hand. ").repeated(8),
                            QStringList{QStringLiteral("work"), QStringLiteral("ideas")}, std::nullopt, std::nullopt);
}

// One filled library per size, kept for the whole run.
LocalNotesStore& library(int size) {
    // The pair holds the folder first because its members are destroyed in reverse: the store goes
    // before the folder its files lie in. A map never moves its entries, so the reference returned
    // for 10,000 notes stays valid when the library of 100,000 is added.
    static std::map<int, std::pair<std::unique_ptr<QTemporaryDir>, std::unique_ptr<LocalNotesStore>>> libraries;
    auto& entry = libraries[size];
    if (!entry.second) {
        entry.first = std::make_unique<QTemporaryDir>();
        entry.second = std::make_unique<LocalNotesStore>(entry.first->filePath(QStringLiteral("Local")));
        // One transaction for the whole fill: a commit for each of up to 100,000 notes would make
        // the setup far longer than the measurements.
        entry.second->transaction([&](LocalNotesStore::Transaction& tx) {
            for (int i = 0; i < size; ++i) entry.second->create(tx, sampleInput(i), QStringLiteral("n%1").arg(i));
        });
    }
    return *entry.second;
}

// The rows of a listing read without decoding, on a connection of the
// benchmark's own to the same file: the database's share of a listing.
class RowScan {
public:
    // The connection is read-only and creates no file, so the store must have written its database
    // before this runs; library() sees to that by filling it.
    explicit RowScan(LocalNotesStore& store) {
        const QByteArray path = QFile::encodeName(store.directory() + QStringLiteral("/notes.sqlite3"));
        if (sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            // SQLite usually hands back a handle even when opening fails, and it must still be
            // closed. The null left behind is what isOpen() reports, and it makes the destructor's
            // close do nothing.
            sqlite3_close_v2(m_db);
            m_db = nullptr;
        }
    }
    ~RowScan() { sqlite3_close_v2(m_db); }
    RowScan(const RowScan&) = delete;
    RowScan& operator=(const RowScan&) = delete;

    bool isOpen() const { return m_db != nullptr; }
    // Needs an open connection, so callers check isOpen() first. The statement is prepared anew
    // for each scan and its cost counts as part of the scan.
    qsizetype run() {
        vellora::store::SqliteStatement rows(m_db, "SELECT payload FROM notes ORDER BY id");
        qsizetype bytes = 0;
        while (rows.step()) bytes += rows.requireBytes(0).size();
        return bytes;
    }
    // The fastest of a few scans, in seconds.
    double fastestSeconds() {
        // Starts at infinity so that the first time measured always replaces it. Taking the least
        // of five keeps a slow first read or a busy moment from raising the baseline and
        // flattering the ratio.
        double best = std::numeric_limits<double>::infinity();
        for (int i = 0; i < 5; ++i) best = std::min(best, bench::seconds([&] { benchmark::DoNotOptimize(run()); }));
        return best;
    }

private:
    sqlite3* m_db = nullptr;
};

// A listing, the destruction of the list included. "ratio" is the fastest
// listing over the fastest scan of the same rows in the same run (goal:
// within 3×).
void BM_ListNotes(benchmark::State& state) {
    LocalNotesStore& store = library(int(state.range(0)));
    RowScan scan(store);
    if (!scan.isOpen()) return state.SkipWithError("cannot open the library");
    // Measured before the loop, so the scans add nothing to the reported time of a listing. With a
    // fastest scan of 10 ms and a fastest listing of 25 ms, the ratio is 2.5.
    const double scanSeconds = scan.fastestSeconds();
    double best = std::numeric_limits<double>::infinity();
    for (auto _ : state) best = std::min(best, bench::seconds([&] { benchmark::DoNotOptimize(store.list()); }));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    bench::reportRatio(state, best / scanSeconds, 3);
}
BENCHMARK(BM_ListNotes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ScanNoteRows(benchmark::State& state) {
    RowScan scan(library(int(state.range(0))));
    if (!scan.isOpen()) return state.SkipWithError("cannot open the library");
    for (auto _ : state) benchmark::DoNotOptimize(scan.run());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScanNoteRows)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SaveNote(benchmark::State& state) {
    QTemporaryDir folder;
    LocalNotesStore store(folder.filePath(QStringLiteral("Local")));
    // Opened ahead of the loop to keep the cost of opening out of the first save.
    store.open();
    int i = 0;
    for (auto _ : state) {
        // Without a transaction passed in, each save stands alone, unlike the fill in library().
        // The counter gives each one its own string: s0, s1 and so on.
        benchmark::DoNotOptimize(store.create(sampleInput(i), QStringLiteral("s%1").arg(i)));
        ++i;
    }
}
BENCHMARK(BM_SaveNote)->Unit(benchmark::kMillisecond);

void BM_RecordingFinalAndSave(benchmark::State& state) {
    QTemporaryDir folder;
    LocalNotesStore store(folder.filePath(QStringLiteral("Local")));
    using vellora::VoiceSessionChange;
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass needs a new session, since the previous one has already been closed and saved.
        // Creating and starting it are setup and stay outside the timed part.
        vellora::VoiceSession session = store.createVoiceSession(QUuid::createUuid(), vellora::VoiceSessionMode::record,
                                                                 QStringLiteral("verbatim-record-v1"));
        session = store.applyVoiceEvent(session.id, QStringLiteral("start"), session.revision,
                                        VoiceSessionChange::capture(vellora::VoiceCaptureState::capturing));
        state.ResumeTiming();
        // First timed change. Each call passes the revision of the session returned by the one
        // before, which is why the result is assigned back to session every time.
        session = store.applyVoiceEvent(
            session.id, QStringLiteral("record-final-v1"), session.revision,
            VoiceSessionChange::finalTranscript(vellora::VoiceTranscriptItem{
                QStringLiteral("item-0"), 0, vellora::VoiceTranscriptSpeaker::user, sampleInput(0).bodyMarkdown.value()}));
        state.PauseTiming();
        // Closing the input comes between the two timed changes, so the clock is stopped for it:
        // one iteration's time is the final transcript plus the save.
        session = store.applyVoiceEvent(session.id, QStringLiteral("close"), session.revision,
                                        VoiceSessionChange::capture(vellora::VoiceCaptureState::inputClosed));
        state.ResumeTiming();
        benchmark::DoNotOptimize(store.applyVoiceEvent(session.id, QStringLiteral("record-save-v1"), session.revision,
                                                       VoiceSessionChange::saveRecording(QString(), 1)));
    }
}
BENCHMARK(BM_RecordingFinalAndSave)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
