// Speed of the notes model over the local library, each beside its baseline
// from the same run: loading a library of 100,000 notes into the model
// against the store's own listing (goal: within 1.5×), and the save of one
// local edit (transaction, fresh draft, list entry, label list), from the
// edit until its draft shows it saved, against one store update (goal:
// within 1.5×); the memory that typing into a 10 MB note holds while its
// saves run; and the main thread's share of a label renamed on every note.
#include "BenchmarkMain.h"
#include "NoSession.h"
#include "SameRun.h"
#include "ProcStatus.h"
#include "SavedEdit.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraSupport/AllocatorSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <QCoro/QCoroTask>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace {

using bench::residentMegabytes;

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

// The middle value (the upper of the two middle ones of an even count).
double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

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
    state.counters["edit_us"] = median(edits) * 1e6;
    state.counters["update_us"] = median(updates) * 1e6;
    state.counters["ratio"] = median(edits) / median(updates);
    state.counters["goal"] = 1.5;
}
BENCHMARK(BM_ModelLocalEdit)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Typing into a local note of `range` MB: each key hands the model a new
// text of the whole body, as the editor does, faster than a save of that
// body. "held_mb_per_key" is the growth of the RSS over the keys, before
// their saves end, per key; "saved_ms" the time from the first key until the
// draft shows the last one saved.
void BM_ModelTypingInLargeNote(benchmark::State& state) {
    constexpr int keys = 20;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Local"));
    QString body =
        QStringLiteral("A line of a long note, pasted from elsewhere.\n").repeated(int(state.range(0)) * 1024 * 1024 / 46);
    {
        LocalNotesStore store(path);
        store.create(notes::NoteInput(std::nullopt, QStringLiteral("Long"), body, {}, std::nullopt, std::nullopt),
                     QStringLiteral("long"));
    }
    auto model = localModel(path);
    load(*model);
    model->select(model->notes().front());
    double held = 0, saved = 0;
    for (auto _ : state) {
        const double before = residentMegabytes();
        QElapsedTimer clock;
        clock.start();
        for (int key = 0; key < keys; ++key) {
            body.append(QLatin1Char('x'));
            model->edit(vellora::NoteField::Body, QString(body.constData(), body.size()));
        }
        held = (residentMegabytes() - before) / keys;
        // A queue of whole-body saves may take longer than one wait.
        const auto savedAll = [&] { return model->currentDraft() && model->currentDraft()->status == QStringLiteral("Saved"); };
        for (int wait = 0; wait < 12 && !savedAll(); ++wait)
            bench::waitUntil(&model->library(), &vellora::LibraryDrafts::draftChanged, savedAll);
        if (!savedAll()) {
            state.SkipWithError("the keys were not saved");
            return;
        }
        saved = double(clock.elapsed());
    }
    state.counters["held_mb_per_key"] = held;
    state.counters["saved_ms"] = saved;
}
BENCHMARK(BM_ModelTypingInLargeNote)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

// A label renamed on every note of a library of 100,000: the store renames
// it on the library's thread, the model then takes the list read again.
// "main_thread_ms" is the main thread's processor time per rename, which is
// the model taking that list (goal: within a frame, 16 ms); "rename_ms" the
// whole rename until the list is taken.
double mainThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void BM_LabelRenamedOnEveryNote(benchmark::State& state) {
    auto model = localModel(library(int(state.range(0))));
    load(*model);
    const QString names[] = {QStringLiteral("ideas"), QStringLiteral("thoughts")};
    std::vector<double> mainThread, whole;
    int renames = 0;
    for (auto _ : state) {
        // There and back, so that the library ends as it began.
        for (int step = 0; step < 2; ++step, ++renames) {
            const double cpu = mainThreadSeconds();
            whole.push_back(
                bench::seconds([&] { QCoro::waitFor(model->renameLabel(names[renames % 2], names[(renames + 1) % 2])); }));
            mainThread.push_back(mainThreadSeconds() - cpu);
        }
    }
    if (model->notes().empty() || !model->notes().front().labels.contains(names[0])) {
        state.SkipWithError("the label was not renamed");
        return;
    }
    state.counters["main_thread_ms"] = median(mainThread) * 1e3;
    state.counters["rename_ms"] = median(whole) * 1e3;
    state.counters["goal_ms"] = 16;
}
BENCHMARK(BM_LabelRenamedOnEveryNote)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    vellora::configureAllocator(); // as the application's main() does
    return bench::runBenchmarks<QCoreApplication>(argc, argv);
}
