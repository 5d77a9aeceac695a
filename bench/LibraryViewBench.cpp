// The library list's keys and clicks at 100,000 notes with the delegate
// work they cause, each against a key typed into a bare TextField in the
// same engine (aim: within 2×): a search key (typed into the page's search
// field), a section switch, and the first opening of Notes (the page made
// over a list read a moment before, as the window shows it once the load
// and its worker are done). Each action ends with a rendered frame.
#include "KeptForTheRun.h"
#include "NoSession.h"
#include "SameRun.h"
#include "SampleLibrary.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Presenters/Window/NotesWindowView.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <QCoro/QCoroTask>
#include <chrono>
#include <limits>
#include <memory>
#include <thread>

namespace {

using vellora::NotesModel;
using vellora::NotesWindowView;

constexpr int libraryNotes = 100'000;
constexpr double goal = 2.0;

using bench::NoSession;

QString library() {
    static std::unique_ptr<QTemporaryDir> folder;
    if (!folder) {
        folder = std::make_unique<QTemporaryDir>();
        vellora::LocalNotesStore store(folder->filePath(QStringLiteral("Local")));
        fillSampleLibrary(store, libraryNotes);
    }
    return folder->filePath(QStringLiteral("Local"));
}

void waitForTheIndex(const NotesModel& model) {
    while (!model.noteIndex().searchIndex()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The list order is sorted beside the trigrams; both are done by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

void sendKey(QQuickWindow& window, int code, const QString& typed) {
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, typed);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, typed);
    QCoreApplication::sendEvent(&window, &press);
    QCoreApplication::sendEvent(&window, &release);
}

// A QML document in a window of the page's size, in the shared engine.
class View {
public:
    View(QQmlEngine& engine, const QUrl& url, const QVariantMap& properties) : m_component(&engine, url) {
        m_object.reset(m_component.createWithInitialProperties(properties));
        m_root = qobject_cast<QQuickItem*>(m_object.get());
        if (!m_root) return;
        m_window.resize(760, 560);
        m_root->setSize(QSizeF(760, 560));
        m_root->setParentItem(m_window.contentItem());
        m_window.show();
        m_window.grabWindow();
    }
    View(QQmlEngine& engine, const char* document) : m_component(&engine) {
        m_component.setData(document, QUrl());
        m_object.reset(m_component.create());
        m_root = qobject_cast<QQuickItem*>(m_object.get());
        if (!m_root) return;
        m_window.resize(760, 560);
        m_root->setParentItem(m_window.contentItem());
        m_window.show();
        m_window.grabWindow();
    }
    QString error() const { return m_root ? QString() : m_component.errorString(); }
    QQuickItem* find(const QString& name) const { return m_root->findChild<QQuickItem*>(name); }
    QQuickWindow& window() { return m_window; }
    void frame() { m_window.grabWindow(); }

private:
    QQmlComponent m_component;
    std::unique_ptr<QObject> m_object;
    QQuickItem* m_root = nullptr;
    QQuickWindow m_window;
};

constexpr const char* bareField = R"(
import QtQuick
import QtQuick.Controls
Item { width: 760; height: 560; TextField { objectName: "field"; width: 220 } }
)";

const QUrl libraryPage(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Library/LibraryPage.qml"));

struct Fixture {
    QQmlEngine engine;
    std::unique_ptr<NotesModel> model;
    std::unique_ptr<NotesWindowView> window;
    std::unique_ptr<View> bare;
    QQuickItem* bareEdit = nullptr;

    Fixture() {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        const vellora::ServiceConfiguration configuration(QStringLiteral("http://127.0.0.1:9/api/v1/"),
                                                          vellora::ServiceConfiguration::developmentBundleID, true);
        model = std::make_unique<NotesModel>(vellora::ProductService(configuration, std::make_shared<NoSession>()), library(),
                                             false, vellora::BillingFollowUp({}, nullptr), vellora::AccountCheckRetry({}, {}),
                                             vellora::NotesPlatform{});
        QCoro::waitFor(model->refresh());
        waitForTheIndex(*model);
        window = std::make_unique<NotesWindowView>(*model);
        bare = std::make_unique<View>(engine, bareField);
        if (bare->error().isEmpty()) bareEdit = bare->find(QStringLiteral("field"));
    }
    std::unique_ptr<View> page() {
        return std::make_unique<View>(engine, libraryPage,
                                      QVariantMap{{QStringLiteral("window"), QVariant::fromValue(window.get())}});
    }
    // One key into the bare field and its frame: a letter, then its deletion.
    void bareKey(bool letter) {
        if (!bareEdit->hasActiveFocus()) bareEdit->forceActiveFocus();
        if (letter)
            sendKey(bare->window(), Qt::Key_X, QStringLiteral("x"));
        else
            sendKey(bare->window(), Qt::Key_Backspace, QString());
        bare->frame();
    }
};

// Kept for the whole run and released before the application.
Fixture& fixture() { return bench::keptForTheRun<Fixture>(0); }

void BM_SearchKeyAgainstBareField(benchmark::State& state) {
    Fixture& f = fixture();
    auto page = f.page();
    if (!page->error().isEmpty()) {
        state.SkipWithError(qPrintable(page->error()));
        return;
    }
    QQuickItem* search = page->find(QStringLiteral("librarySearch"));
    search->forceActiveFocus();
    for (QChar c : QStringLiteral("note 1")) sendKey(page->window(), 0, QString(c));
    page->frame();
    if (f.model->search() != QStringLiteral("note 1")) {
        state.SkipWithError("the keys did not reach the search field");
        return;
    }
    bool letter = true;
    bool bareLetter = true;
    bench::alternate(
        state, 1,
        [&] {
            if (!search->hasActiveFocus()) search->forceActiveFocus();
            if (letter)
                sendKey(page->window(), Qt::Key_2, QStringLiteral("2"));
            else
                sendKey(page->window(), Qt::Key_Backspace, QString());
            letter = !letter;
            page->frame();
        },
        [&] {
            f.bareKey(bareLetter);
            bareLetter = !bareLetter;
        },
        goal);
    f.model->setSearch(QString());
}
BENCHMARK(BM_SearchKeyAgainstBareField)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_SectionSwitchAgainstBareField(benchmark::State& state) {
    Fixture& f = fixture();
    auto page = f.page();
    if (!page->error().isEmpty()) {
        state.SkipWithError(qPrintable(page->error()));
        return;
    }
    bool label = true;
    bool bareLetter = true;
    bench::alternate(
        state, 1,
        [&] {
            f.model->setSection(label ? QStringLiteral("label:work") : QStringLiteral("notes"));
            label = !label;
            page->frame();
        },
        [&] {
            f.bareKey(bareLetter);
            bareLetter = !bareLetter;
        },
        goal);
    f.model->setSection(QStringLiteral("notes"));
}
BENCHMARK(BM_SectionSwitchAgainstBareField)->Unit(benchmark::kMillisecond)->Iterations(40);

// Each opening is of a list read anew (its order not yet asked for), after
// the time its load's worker takes; only the opening is timed. The same
// opening over a list of a screenful of those notes tells what of it
// follows the library ("small_library_ms", "against_small").
void BM_FirstNotesOpenAgainstBareField(benchmark::State& state) {
    Fixture& f = fixture();
    const std::vector<vellora::LibraryNote> notes = f.model->notes();
    const std::vector<vellora::LibraryNote> screenful(notes.begin(), notes.begin() + 40);
    double fastestOpen = std::numeric_limits<double>::infinity();
    double fastestSmall = std::numeric_limits<double>::infinity();
    double fastestKey = std::numeric_limits<double>::infinity();
    bool bareLetter = true;
    for (auto _ : state) {
        state.PauseTiming();
        f.model->setNotes(screenful);
        waitForTheIndex(*f.model);
        state.ResumeTiming();
        std::unique_ptr<View> small;
        fastestSmall = std::min(fastestSmall, bench::seconds([&] { small = f.page(); }));
        state.PauseTiming();
        small.reset();
        state.ResumeTiming();
        state.PauseTiming();
        f.model->setNotes(notes);
        waitForTheIndex(*f.model);
        state.ResumeTiming();
        std::unique_ptr<View> page;
        fastestOpen = std::min(fastestOpen, bench::seconds([&] { page = f.page(); }));
        if (!page->error().isEmpty()) {
            state.SkipWithError(qPrintable(page->error()));
            return;
        }
        fastestKey = std::min(fastestKey, bench::seconds([&] {
                                  f.bareKey(bareLetter);
                                  bareLetter = !bareLetter;
                              }));
    }
    state.counters["action_ms"] = fastestOpen * 1e3;
    state.counters["baseline_ms"] = fastestKey * 1e3;
    state.counters["small_library_ms"] = fastestSmall * 1e3;
    state.counters["against_small"] = fastestOpen / fastestSmall;
    bench::reportRatio(state, fastestOpen / fastestKey, goal);
}
BENCHMARK(BM_FirstNotesOpenAgainstBareField)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

int main(int argc, char** argv) { return bench::runKeeping<Fixture>(argc, argv); }
