// Speed of the notes model over the local library, each beside its baseline
// from the same run: loading a library of 100,000 notes into the model
// against the store's own listing (goal: within 1.5×), and the save of one
// local edit (transaction, fresh draft, list entry, label list), from the
// edit until its draft shows it saved, against one store update (goal:
// within 1.5×).
#include "NoSession.h"
#include "SameRun.h"
#include "SavedEdit.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraProduct/Notes/NotesModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <QCoro/QCoroTask>
#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace {

using vellora::LocalNotesStore;
using vellora::NotesModel;

// The model reads no account in the local library.
using bench::NoSession;

notes::NoteInput sampleInput(int i) {
    return notes::NoteInput(std::nullopt, QStringLiteral("Note %1").arg(i),
                            QStringLiteral("A paragraph of a typical note body, written by hand. ").repeated(8),
                            QStringList{QStringLiteral("work"), QStringLiteral("ideas")}, std::nullopt, std::nullopt);
}

// One filled library folder per size, kept for the whole run.
QString library(int size) {
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    auto& folder = folders[size];
    if (!folder) {
        folder = std::make_unique<QTemporaryDir>();
        LocalNotesStore store(folder->filePath(QStringLiteral("Local")));
        store.transaction([&](LocalNotesStore::Transaction& tx) {
            for (int i = 0; i < size; ++i) store.create(tx, sampleInput(i), QStringLiteral("n%1").arg(i));
        });
    }
    return folder->filePath(QStringLiteral("Local"));
}

std::unique_ptr<NotesModel> localModel(const QString& folder) {
    const vellora::ServiceConfiguration configuration(QStringLiteral("http://127.0.0.1:9/api/v1/"),
                                                      vellora::ServiceConfiguration::developmentBundleID, true);
    return std::make_unique<NotesModel>(vellora::ProductService(configuration, std::make_shared<NoSession>()), folder, false,
                                        vellora::BillingFollowUp({}, nullptr), vellora::AccountCheckRetry({}, {}),
                                        vellora::NotesPlatform{});
}

// The load runs on the library's own thread; this waits for it to land.
void load(NotesModel& model) {
    QCoro::waitFor(model.refresh());
    benchmark::DoNotOptimize(model.notes().size());
}

void BM_StoreList(benchmark::State& state) {
    LocalNotesStore store(library(int(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(store.list());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StoreList)->Arg(100000)->Unit(benchmark::kMillisecond);

// "ratio" is the fastest load over the fastest listing of the same library,
// the listing timed between the loads (outside the benchmark's own time).
void BM_ModelLoad(benchmark::State& state) {
    const QString folder = library(int(state.range(0)));
    auto model = localModel(folder);
    LocalNotesStore store(folder);
    double load = std::numeric_limits<double>::infinity();
    double listing = std::numeric_limits<double>::infinity();
    for (auto _ : state) {
        load = std::min(load, bench::seconds([&] { ::load(*model); }));
        state.PauseTiming();
        listing = std::min(listing, bench::seconds([&] { benchmark::DoNotOptimize(store.list()); }));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["ratio"] = load / listing;
    state.counters["goal"] = 1.5;
}
BENCHMARK(BM_ModelLoad)->Arg(100000)->Unit(benchmark::kMillisecond);

// One update of a note's title in the store, as the model's save makes it.
class StoreUpdate {
public:
    explicit StoreUpdate(const QString& folder) : m_store(folder), m_note(m_store.list().back().toNote()) {}
    void operator()() {
        notes::NoteInput input;
        input.title = QStringLiteral("Title %1").arg(++m_count);
        input.bodyMarkdown = m_note.bodyMarkdown;
        input.labels = m_note.labels;
        input.baseRevision = m_note.revision;
        m_note = m_store.update(m_note.id, input, std::nullopt);
    }

private:
    LocalNotesStore m_store;
    notes::Note m_note;
    int m_count = 0;
};

void BM_StoreUpdate(benchmark::State& state) {
    StoreUpdate update(library(int(state.range(0))));
    for (auto _ : state) update();
}
BENCHMARK(BM_StoreUpdate)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The save runs on the library's own thread: an edit is timed until its
// draft shows it saved. "ratio" is the median edit over the median store
// update of another note, each update timed between the edits.
void BM_ModelLocalEdit(benchmark::State& state) {
    const QString folder = library(int(state.range(0)));
    auto model = localModel(folder);
    load(*model);
    model->select(model->notes().front());
    StoreUpdate update(folder);
    std::vector<double> edits, updates;
    // The library outlives a run: each run's titles are its own, so that no
    // edit repeats the title a former run left (an edit of no change saves
    // nothing).
    static int run = 0;
    ++run;
    int i = 0;
    for (auto _ : state) {
        bool saved = false;
        const double edit =
            bench::seconds([&] { saved = editTitleUntilSaved(*model, QStringLiteral("Edited %1.%2").arg(run).arg(++i)); });
        if (!saved) {
            state.SkipWithError("the edit was not saved");
            return;
        }
        state.PauseTiming();
        edits.push_back(edit);
        updates.push_back(bench::seconds(update));
        state.ResumeTiming();
    }
    const auto median = [](std::vector<double> values) {
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    state.counters["edit_us"] = median(edits) * 1e6;
    state.counters["update_us"] = median(updates) * 1e6;
    state.counters["ratio"] = median(edits) / median(updates);
    state.counters["goal"] = 1.5;
}
BENCHMARK(BM_ModelLocalEdit)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
