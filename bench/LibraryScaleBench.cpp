// Work in proportion to the change, not to the library: each action at
// 100,000 notes beside the same action at 1,000 notes in the same run, as
// the main thread does it (the model, the list the page shows and the
// window's sidebar, with the queued row announcements delivered).
//   search key, title key, list open, section switch: aim within 2×.
// Each benchmark times the large library; its counters give the small
// library's time, the ratio and the goal.
#include "KeptForTheRun.h"
#include "NoSession.h"
#include "SameRun.h"
#include "SampleLibrary.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraProduct/Presenters/Library/LibraryListModel.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Presenters/Window/NotesWindowView.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

using vellora::LibraryListModel;
using vellora::LocalNotesStore;
using vellora::NotesModel;
using vellora::NotesWindowView;

constexpr int largeLibrary = 100'000;
constexpr int smallLibrary = 1'000;
constexpr double goal = 2.0;

using bench::NoSession;

// A loaded library of `count` notes (every tenth pinned, labels "work" or
// "home"), its list and its window's view, kept for the whole run.
struct Library {
    QTemporaryDir folder;
    std::unique_ptr<NotesModel> model;
    std::unique_ptr<NotesWindowView> view;
    std::unique_ptr<LibraryListModel> list;

    explicit Library(int count) {
        const QString path = folder.filePath(QStringLiteral("Local"));
        {
            LocalNotesStore store(path, sampleLibraryClock());
            fillSampleLibrary(store, count);
        }
        const vellora::ServiceConfiguration configuration(QStringLiteral("http://127.0.0.1:9/api/v1/"),
                                                          vellora::ServiceConfiguration::developmentBundleID, true);
        model = std::make_unique<NotesModel>(vellora::ProductService(configuration, std::make_shared<NoSession>()), path, false,
                                             vellora::BillingFollowUp({}, nullptr), vellora::AccountCheckRetry({}, {}),
                                             vellora::NotesPlatform{});
        QCoro::waitFor(model->refresh()); // the load runs on the library's thread
        // The search's trigrams are built on a worker after the load; the
        // keys are timed as the user types them once they are in place.
        while (!model->noteIndex().searchIndex()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        view = std::make_unique<NotesWindowView>(*model);
        list = std::make_unique<LibraryListModel>(*model);
        model->select(*list->noteAt(list->rowCount() / 2));
        settle();
    }

    // What a view shows after the action: the rows near the top and the
    // sidebar, once the queued row announcements are delivered.
    void settle() {
        QCoreApplication::processEvents();
        for (int row = 0; row < std::min(30, list->rowCount()); ++row) {
            benchmark::DoNotOptimize(list->data(list->index(row), LibraryListModel::TitleRole));
            benchmark::DoNotOptimize(list->data(list->index(row), LibraryListModel::PreviewRole));
        }
        benchmark::DoNotOptimize(view->destinations());
        benchmark::DoNotOptimize(view->sidebar()->recentRows());
    }
};

// The loaded libraries by size, kept for the whole run and released before
// the application.
Library& library(int count) { return bench::keptForTheRun<Library>(count, count); }

using bench::seconds;

// Times `action(library, i)` on the large library as the benchmark, and the
// same on the small one beside it.
void compare(benchmark::State& state, const std::function<void(Library&, int)>& action) {
    Library& large = library(largeLibrary);
    Library& small = library(smallLibrary);
    double smallTime = 0;
    double largeTime = 0;
    int i = 0;
    for (auto _ : state) {
        ++i;
        smallTime += seconds([&] {
            action(small, i);
            small.settle();
        });
        largeTime += seconds([&] {
            action(large, i);
            large.settle();
        });
    }
    state.counters["ms_100000"] = benchmark::Counter(largeTime * 1000 / i);
    state.counters["ms_1000"] = benchmark::Counter(smallTime * 1000 / i);
    state.counters["ratio"] = benchmark::Counter(largeTime / smallTime);
    state.counters["goal"] = benchmark::Counter(goal);
}

void BM_SearchKey(benchmark::State& state) {
    compare(state, [](Library& library, int i) {
        library.model->navigation().setSearch(i % 2 ? QStringLiteral("note 12") : QStringLiteral("note 1"));
    });
    library(largeLibrary).model->navigation().setSearch(QString());
    library(smallLibrary).model->navigation().setSearch(QString());
}
BENCHMARK(BM_SearchKey)->Unit(benchmark::kMillisecond);

void BM_TitleKey(benchmark::State& state) {
    compare(state, [](Library& library, int i) {
        library.model->edit(vellora::NoteField::Title, QStringLiteral("Edited title %1").arg(i));
    });
}
BENCHMARK(BM_TitleKey)->Unit(benchmark::kMillisecond);

void BM_ListOpen(benchmark::State& state) {
    compare(state, [](Library& library, int) { library.list = std::make_unique<LibraryListModel>(*library.model); });
}
BENCHMARK(BM_ListOpen)->Unit(benchmark::kMillisecond);

void BM_SectionSwitch(benchmark::State& state) {
    compare(state, [](Library& library, int i) {
        library.model->navigation().setSection(i % 2 ? QStringLiteral("label:work") : QStringLiteral("notes"));
    });
}
BENCHMARK(BM_SectionSwitch)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return bench::runKeeping<Library>(argc, argv); }
