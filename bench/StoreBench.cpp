// Speed of the local library: listing large libraries, one durable note save,
// and the two journal changes that turn a recording into a note.
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Store/SqliteStatement.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace {

using vellora::LocalNotesStore;

notes::NoteInput sampleInput(int i) {
    return notes::NoteInput(std::nullopt, QStringLiteral("Note %1").arg(i),
                            QStringLiteral("A paragraph of a typical note body, written by hand. ").repeated(8),
                            QStringList{QStringLiteral("work"), QStringLiteral("ideas")}, std::nullopt, std::nullopt);
}

// One filled library per size, kept for the whole run.
LocalNotesStore& library(int size) {
    static std::map<int, std::pair<std::unique_ptr<QTemporaryDir>, std::unique_ptr<LocalNotesStore>>> libraries;
    auto& entry = libraries[size];
    if (!entry.second) {
        entry.first = std::make_unique<QTemporaryDir>();
        entry.second = std::make_unique<LocalNotesStore>(entry.first->filePath(QStringLiteral("Local")));
        entry.second->transaction([&](LocalNotesStore::Transaction& tx) {
            for (int i = 0; i < size; ++i) entry.second->create(tx, sampleInput(i), QStringLiteral("n%1").arg(i));
        });
    }
    return *entry.second;
}

void BM_ListNotes(benchmark::State& state) {
    LocalNotesStore& store = library(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(store.list());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListNotes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The database's share of a listing: the same rows of the same file, read
// without decoding on a connection of the benchmark's own.
void BM_ScanNoteRows(benchmark::State& state) {
    LocalNotesStore& store = library(int(state.range(0)));
    sqlite3* db = nullptr;
    const QByteArray path = QFile::encodeName(store.directory() + QStringLiteral("/notes.sqlite3"));
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the library");
        sqlite3_close_v2(db);
        return;
    }
    for (auto _ : state) {
        vellora::store::SqliteStatement rows(db, "SELECT payload FROM notes ORDER BY id");
        qsizetype bytes = 0;
        while (rows.step()) bytes += rows.requireBytes(0).size();
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_close_v2(db);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScanNoteRows)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SaveNote(benchmark::State& state) {
    QTemporaryDir folder;
    LocalNotesStore store(folder.filePath(QStringLiteral("Local")));
    store.open();
    int i = 0;
    for (auto _ : state) {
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
        vellora::VoiceSession session = store.createVoiceSession(QUuid::createUuid(), vellora::VoiceSessionMode::record,
                                                                 QStringLiteral("verbatim-record-v1"));
        session = store.applyVoiceEvent(session.id, QStringLiteral("start"), session.revision,
                                        VoiceSessionChange::capture(vellora::VoiceCaptureState::capturing));
        state.ResumeTiming();
        session = store.applyVoiceEvent(
            session.id, QStringLiteral("record-final-v1"), session.revision,
            VoiceSessionChange::finalTranscript(vellora::VoiceTranscriptItem{
                QStringLiteral("item-0"), 0, vellora::VoiceTranscriptSpeaker::user, sampleInput(0).bodyMarkdown.value()}));
        state.PauseTiming();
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
