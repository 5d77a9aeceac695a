// Speed of choosing the notes a local conversation's organization job may
// read, over a library of 5,000 notes, beside its baseline from the same
// run: the plain scan of the same library through the organizer's note
// search, which the choice makes once (goal: within 4×).
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraSessionCore/VoiceOrganizationContext.h"
#include "VelloraSessionCore/VoiceOrganizationJob.h"

#include "SameRun.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using vellora::LocalNotesStore;

constexpr int kNotes = 5'000;

// Seven of these sixteen words also occur in the source text below, "Café" there in lower case.
// Changing the list changes how many notes can match.
const QStringList kWords{
    QStringLiteral("garden"),   QStringLiteral("Tuesday"), QStringLiteral("invoice"), QStringLiteral("Café"),
    QStringLiteral("project"),  QStringLiteral("meeting"), QStringLiteral("recipe"),  QStringLiteral("travel"),
    QStringLiteral("naïve"),    QStringLiteral("budget"),  QStringLiteral("dentist"), QStringLiteral("Straße"),
    QStringLiteral("birthday"), QStringLiteral("Bob"),     QStringLiteral("review"),  QStringLiteral("library"),
};

notes::NoteInput sampleInput(int i) {
    const QString word = kWords.at(i % kWords.size());
    // Since 7 and 16 share no factor, sixteen notes in a row use every word once here. The result
    // never equals the title's word: note 0 gets "garden" and "Café", note 1 "Tuesday" and
    // "dentist".
    const QString other = kWords.at((i * 7 + 3) % kWords.size());
    return notes::NoteInput(
        std::nullopt, QStringLiteral("%1 notes %2").arg(word).arg(i),
        QStringLiteral("A paragraph of a typical note body about the %1, written by hand. ").arg(other).repeated(6),
        QStringList{QStringLiteral("work"), other}, std::nullopt, std::nullopt);
}

// The store is declared after the folder so that it is destroyed first, while its files still
// exist.
struct Library {
    QTemporaryDir folder;
    std::unique_ptr<LocalNotesStore> store;
};

LocalNotesStore& library() {
    // Filled once, by whichever benchmark asks first, and shared by all three. Each of them calls
    // library() before its loop, so the fill is never timed.
    static const std::unique_ptr<Library> made = [] {
        auto library = std::make_unique<Library>();
        library->store = std::make_unique<LocalNotesStore>(library->folder.filePath(QStringLiteral("Local")));
        library->store->transaction([&](LocalNotesStore::Transaction& tx) {
            // The numbers are padded to five digits, so note 10 is n00010. earlierJobs() spells
            // its ids the same way, and a different width here would leave them naming no note.
            for (int i = 0; i < kNotes; ++i)
                library->store->create(tx, sampleInput(i), QStringLiteral("n%1").arg(i, 5, 10, QLatin1Char('0')));
        });
        return library;
    }();
    return *made->store;
}

// Every note through the organizer's search, page by page; the number seen.
qsizetype plainSearchScan(LocalNotesStore& store) {
    QString cursor;
    qsizetype seen = 0;
    for (;;) {
        // An empty query with pages of 50: when every page is full, 5,000 notes take 100 calls. A
        // page without a next cursor is the last.
        const vellora::VoiceNoteSearchPage page = store.searchOrganizationNotes(QString(), cursor, 50);
        seen += qsizetype(page.results.size());
        if (!page.nextCursor) break;
        cursor = *page.nextCursor;
    }
    return seen;
}

void BM_PlainSearchScan(benchmark::State& state) {
    LocalNotesStore& store = library();
    for (auto _ : state) {
        const qsizetype seen = plainSearchScan(store);
        // A scan that stopped early would look fast and make the choice of candidates seem slower
        // beside it.
        if (seen != kNotes) state.SkipWithError("the scan did not see every note");
        benchmark::DoNotOptimize(seen);
    }
}
BENCHMARK(BM_PlainSearchScan)->Unit(benchmark::kMillisecond);

// One earlier job that changed three notes.
std::vector<vellora::VoiceOrganizationJob> earlierJobs() {
    vellora::VoiceOrganizationJob earlier;
    earlier.status = vellora::VoiceOrganizationJobStatus::committed;
    // The receipt is optional and must exist before changes are added to it.
    earlier.receipt.emplace();
    for (const char* id : {"local-n00010", "local-n00020", "local-n00030"})
        earlier.receipt->changes.push_back(vellora::VoiceChangedNote{QString::fromLatin1(id), QStringLiteral("t"), {}, 1, {}});
    return {earlier};
}

// Holds seven of the library's words, which between them are the title words of over 2,000 notes.
const QString source =
    QStringLiteral("Remind me to call Bob about the garden project next Tuesday, and put the café invoice in the budget.");

void BM_TalkNoteCandidates(benchmark::State& state) {
    LocalNotesStore& store = library();
    const std::vector<vellora::VoiceOrganizationJob> jobs = earlierJobs();
    for (auto _ : state) {
        const QStringList candidates = store.talkNoteCandidates(QString(), source, jobs);
        // Far more than 8 notes share a word with the source, so the 8 comes from a limit within
        // the choice, not from a lack of matches. The other 3 are the notes named by
        // earlierJobs().
        if (candidates.size() != 11) state.SkipWithError("expected 3 touched and 8 matched notes");
        benchmark::DoNotOptimize(candidates);
    }
}
BENCHMARK(BM_TalkNoteCandidates)->Unit(benchmark::kMillisecond);

void BM_TalkNoteCandidatesAgainstTheScan(benchmark::State& state) {
    LocalNotesStore& store = library();
    const std::vector<vellora::VoiceOrganizationJob> jobs = earlierJobs();
    // The choice is measured against the full scan, with 4 as the goal. The number of candidates
    // is not checked here; BM_TalkNoteCandidates does that.
    bench::alternate(
        state, 1, [&] { benchmark::DoNotOptimize(store.talkNoteCandidates(QString(), source, jobs)); },
        [&] { benchmark::DoNotOptimize(plainSearchScan(store)); }, 4);
}
BENCHMARK(BM_TalkNoteCandidatesAgainstTheScan)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
