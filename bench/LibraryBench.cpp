// Speed of the library list and the editor's styling, each beside its
// baseline from the same run.
//   List (100,000 notes): building the list model, a search keystroke and a
//   section switch each against the store's listing of the same notes (aim:
//   a fifth of it each); a change of one note's draft (one row).
//   Styling: one keystroke's styler work at 1,000, 390,000 and 1,000,000
//   UTF-16 units (aim: within twice the 1,000 cost; above the cap nothing is
//   restyled) beside the same keystroke in an unstyled document; the whole
//   keystroke in a window (key events and a rendered frame) in the editor's
//   text view against a plain TextEdit on the same text (aim: within 1.5×).
#include "EditorViews.h"
#include "SampleLibrary.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraCloudIntegration/SessionStorage.h"
#include "VelloraProduct/Library/LibraryListModel.h"
#include "VelloraProduct/Library/MarkdownStyler.h"
#include "VelloraProduct/Notes/NotesModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <QCoro/QCoroTask>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using vellora::LibraryListModel;
using vellora::LocalNotesStore;
using vellora::NotesModel;

constexpr int libraryNotes = 100'000;

class NoSession final : public vellora::SessionStorage {
public:
    std::optional<QString> credential() const override { return std::nullopt; }
    std::optional<vellora::AccountSession> restore() override { return std::nullopt; }
    void save(const vellora::AccountSession&) override {}
    void clear() override {}
};

// One filled library for the whole run: every tenth note pinned, labels
// "work" or "home".
QString library() {
    static std::unique_ptr<QTemporaryDir> folder;
    if (!folder) {
        folder = std::make_unique<QTemporaryDir>();
        LocalNotesStore store(folder->filePath(QStringLiteral("Local")));
        fillSampleLibrary(store, libraryNotes);
    }
    return folder->filePath(QStringLiteral("Local"));
}

std::unique_ptr<NotesModel> loadedModel() {
    const vellora::ServiceConfiguration configuration(QStringLiteral("http://127.0.0.1:9/api/v1/"),
                                                      vellora::ServiceConfiguration::developmentBundleID, true);
    auto model = std::make_unique<NotesModel>(vellora::ProductService(configuration, std::make_shared<NoSession>()), library(),
                                              false, vellora::BillingFollowUp({}, nullptr), vellora::AccountCheckRetry({}, {}),
                                              vellora::NotesPlatform{});
    QCoro::waitFor(model->refresh()); // the load runs on the library's thread
    // The search's trigrams are built on a worker after the load.
    while (!model->noteIndex().searchIndex()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return model;
}

// Reads every row's shown texts, as a view scrolled through would not: only
// the rows near the viewport are asked for, so this reads the first 30.
void readVisibleRows(const LibraryListModel& list) {
    for (int row = 0; row < std::min(30, list.rowCount()); ++row) {
        benchmark::DoNotOptimize(list.data(list.index(row), LibraryListModel::TitleRole));
        benchmark::DoNotOptimize(list.data(list.index(row), LibraryListModel::PreviewRole));
    }
}

void BM_StoreListing(benchmark::State& state) {
    LocalNotesStore store(library());
    for (auto _ : state) benchmark::DoNotOptimize(store.list());
}
BENCHMARK(BM_StoreListing)->Unit(benchmark::kMillisecond);

void BM_ListModelBuild(benchmark::State& state) {
    auto model = loadedModel();
    for (auto _ : state) {
        LibraryListModel list(*model);
        readVisibleRows(list);
    }
}
BENCHMARK(BM_ListModelBuild)->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke(benchmark::State& state) {
    auto model = loadedModel();
    LibraryListModel list(*model);
    bool longer = false;
    for (auto _ : state) {
        model->setSearch(longer ? QStringLiteral("note 12") : QStringLiteral("note 1"));
        longer = !longer;
        readVisibleRows(list);
    }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_SectionSwitch(benchmark::State& state) {
    auto model = loadedModel();
    LibraryListModel list(*model);
    bool label = false;
    for (auto _ : state) {
        model->setSection(label ? QStringLiteral("label:work") : QStringLiteral("notes"));
        label = !label;
        readVisibleRows(list);
    }
}
BENCHMARK(BM_SectionSwitch)->Unit(benchmark::kMillisecond);

// An edit of the open note's title, saved in the store as the editor saves
// it: the list shows it as that one row's change.
void BM_NoteChange(benchmark::State& state) {
    auto model = loadedModel();
    LibraryListModel list(*model);
    model->select(model->visibleNotes().at(500));
    int changedRows = 0;
    int resets = 0;
    QObject::connect(&list, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) { changedRows += to.row() - from.row() + 1; });
    QObject::connect(&list, &QAbstractItemModel::modelReset, [&] { ++resets; });
    // The library outlives a run: each run's titles are its own, so that no
    // edit repeats the title a former run left.
    static int run = 0;
    ++run;
    // The save runs on the library's own thread; each edit waits (at most
    // 10 s, sleeping) until its draft shows it saved, the row's change.
    const auto saved = [&] { return model->currentDraft() && model->currentDraft()->status == QStringLiteral("Saved"); };
    int i = 0;
    for (auto _ : state) {
        model->edit(vellora::NoteField::title, QStringLiteral("Edited %1.%2").arg(run).arg(++i));
        QEventLoop waiting;
        QObject::connect(model.get(), &NotesModel::draftChanged, &waiting, [&] {
            if (saved()) waiting.quit();
        });
        QTimer::singleShot(10'000, &waiting, &QEventLoop::quit);
        waiting.exec();
        if (!saved()) {
            state.SkipWithError("the edit was not saved");
            return;
        }
    }
    state.counters["rowsChangedPerEdit"] = double(changedRows) / i;
    if (resets != 0 || changedRows < i) state.SkipWithError("an edit was not shown as its row's change");
}
BENCHMARK(BM_NoteChange)->Unit(benchmark::kMicrosecond);

// ---- Editor keystrokes -----------------------------------------------------------

QString markdown(int units) {
    const QString paragraph = QStringLiteral("## A heading\n- a list item with **bold** and *italic* words\n"
                                             "> a quoted line with `code`\nPlain text of a note, typed by hand.\n\n");
    QString text = paragraph.repeated(units / paragraph.size() + 1);
    text.truncate(units);
    return text;
}

// One typed character in the middle of the text, then its removal (two
// edits per iteration, so the text stays the same).
void keystrokes(benchmark::State& state, bool styled) {
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    document.setPlainText(markdown(int(state.range(0))));
    std::unique_ptr<vellora::MarkdownStyler> styler;
    if (styled) styler = std::make_unique<vellora::MarkdownStyler>(&document, 15);
    QTextCursor cursor(&document);
    const int middle = document.characterCount() / 2;
    for (auto _ : state) {
        cursor.setPosition(middle);
        cursor.insertText(QStringLiteral("x"));
        cursor.setPosition(middle);
        cursor.setPosition(middle + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
}

void BM_KeystrokeStyled(benchmark::State& state) { keystrokes(state, true); }
BENCHMARK(BM_KeystrokeStyled)->Arg(1'000)->Arg(390'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

void BM_KeystrokePlain(benchmark::State& state) { keystrokes(state, false); }
BENCHMARK(BM_KeystrokePlain)->Arg(1'000)->Arg(390'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// The whole keystroke in a window: a typed character and its deletion sent
// as key events to the editor's Markdown text view or to a plain TextEdit
// on the same text, each followed by a rendered frame.
void keystrokesInWindow(benchmark::State& state, const char* source) {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(source, QUrl());
    std::unique_ptr<QObject> object(component.create());
    auto* root = qobject_cast<QQuickItem*>(object.get());
    if (!root) {
        state.SkipWithError(qPrintable(component.errorString()));
        return;
    }
    QQuickWindow window;
    window.resize(760, 560);
    root->setParentItem(window.contentItem());
    auto* edit = root->property("textEdit").value<QQuickItem*>();
    const QString text = markdown(int(state.range(0)));
    if (root->metaObject()->indexOfProperty("noteID") >= 0) {
        root->setProperty("noteID", QStringLiteral("bench"));
        root->setProperty("text", text);
    } else {
        edit->setProperty("text", text);
    }
    window.show();
    edit->forceActiveFocus();
    edit->setProperty("cursorPosition", text.size() / 2);
    window.grabWindow();
    const auto key = [&](int code, const QString& typed) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, typed);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, typed);
        QCoreApplication::sendEvent(&window, &press);
        QCoreApplication::sendEvent(&window, &release);
        window.grabWindow();
    };
    for (auto _ : state) {
        key(Qt::Key_X, QStringLiteral("x"));
        key(Qt::Key_Backspace, QString());
    }
    if (edit->property("length").toInt() != text.size()) state.SkipWithError("the keys did not reach the editor");
}

void BM_EditorKeystrokeStyled(benchmark::State& state) { keystrokesInWindow(state, styledEditor); }
BENCHMARK(BM_EditorKeystrokeStyled)->Arg(1'000)->Arg(390'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_EditorKeystrokePlain(benchmark::State& state) { keystrokesInWindow(state, plainEditor); }
BENCHMARK(BM_EditorKeystrokePlain)->Arg(1'000)->Arg(390'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication application(argc, argv); // fonts for the styled document
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
