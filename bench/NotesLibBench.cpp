// Decoding what the notes service sends: pages of 100 notes, as the notes
// model loads the library. A service sends a page in tens of milliseconds at
// best; decoding should stay far below that.
#include "NotesLib/JSONValue.h"
#include "NotesLib/Note.h"
#include "NotesLib/NotesPage.h"

#include <QByteArray>
#include <QString>
#include <benchmark/benchmark.h>

static QByteArray notesPage(int count) {
    QByteArray page = "{\"data\":[";
    for (int i = 0; i < count; ++i) {
        if (i) page += ',';
        page +=
            QStringLiteral(R"({"id":"note-%1","tenantId":"tenant-1","clientId":"c-%1","title":"Meeting notes %1",)"
                           R"("bodyMarkdown":"# Agenda\n\n- Budget review with the caf\u00e9 team\n- Next steps and owners\n\n)"
                           R"(Some longer paragraph of text that a spoken note would hold, with numbers 1, 2, 3.",)"
                           R"("frontmatterJson":{"tags":["work","q1"],"priority":2,"score":0.75},"folder":"Work",)"
                           R"("labels":["work","meetings"],"pinned":false,"archived":false,"revision":%1,)"
                           R"("contentHash":"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08","source":"voice",)"
                           R"("agentProvenanceJson":{"sessionId":"6f1c","mode":"record"},)"
                           R"("createdAt":"2026-01-01T10:00:00.000Z","updatedAt":"2026-01-02T11:30:00.250Z"})")
                .arg(i)
                .toUtf8();
    }
    page += "],\"nextCursor\":\"offset-100\",\"hasMore\":true}";
    return page;
}

static void decodeNotesPage(benchmark::State& state) {
    const QByteArray page = notesPage(100);
    for (auto _ : state) benchmark::DoNotOptimize(notes::NotesPage::fromJson(page));
    state.SetItemsProcessed(state.iterations() * 100); // notes per second
    state.SetBytesProcessed(state.iterations() * page.size());
}
BENCHMARK(decodeNotesPage)->Unit(benchmark::kMicrosecond);

// One stored note, as the local library lists it: the bytes that
// Note::toJson wrote, decoded straight back into the record.
static void decodeNote(benchmark::State& state) {
    const QByteArray note = notes::NotesPage::fromJson(notesPage(1)).data.front().toJson();
    for (auto _ : state) benchmark::DoNotOptimize(notes::Note::fromJson(note));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * note.size());
}
BENCHMARK(decodeNote)->Unit(benchmark::kMicrosecond);

static void readJsonValue(benchmark::State& state) {
    const QByteArray page = notesPage(100);
    for (auto _ : state) benchmark::DoNotOptimize(notes::JSONValue::fromJson(page));
    state.SetBytesProcessed(state.iterations() * page.size());
}
BENCHMARK(readJsonValue)->Unit(benchmark::kMicrosecond);

static void encodeNotesPage(benchmark::State& state) {
    const notes::NotesPage page = notes::NotesPage::fromJson(notesPage(100));
    for (auto _ : state) benchmark::DoNotOptimize(page.toJson());
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(encodeNotesPage)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
