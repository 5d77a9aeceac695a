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
#include "BenchmarkMain.h"
#include "NoSession.h"
#include "EditorViews.h"
#include "SameRun.h"
#include "SampleLibrary.h"
#include "SavedEdit.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraProduct/Presenters/Library/LibraryListModel.h"
#include "VelloraProduct/Presenters/Library/MarkdownStyler.h"
#include "VelloraProduct/Presenters/Library/EditorPageState.h"
#include "VelloraProduct/Presenters/Library/MarkdownTextController.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <QCoro/QCoroTask>
#include <chrono>
#include <limits>
#include <memory>
#include <thread>

namespace {

using vellora::LibraryListModel;
using vellora::LocalNotesStore;
using vellora::NotesModel;

constexpr int libraryNotes = 100'000;

using bench::NoSession;

// One filled library for the whole run: every tenth note pinned, labels
// "work" or "home".
QString library() {
    static std::unique_ptr<QTemporaryDir> folder;
    if (!folder) {
        folder = std::make_unique<QTemporaryDir>();
        LocalNotesStore store(folder->filePath(QStringLiteral("Local")), sampleLibraryClock());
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

// The fastest of two listings of the library by the store.
double listingSeconds() {
    LocalNotesStore store(library());
    double fastest = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 2; ++i) fastest = std::min(fastest, bench::seconds([&] { benchmark::DoNotOptimize(store.list()); }));
    return fastest;
}

// Times `action` on each iteration; "ratio" is its mean over the store's
// listing, timed before the first (aim: a fifth).
template <typename Action>
void againstTheListing(benchmark::State& state, Action&& action) {
    const double listing = listingSeconds();
    double spent = 0;
    for (auto _ : state) spent += bench::seconds(action);
    bench::reportRatio(state, spent / double(state.iterations()) / listing, 0.2);
}

void BM_ListModelBuild(benchmark::State& state) {
    auto model = loadedModel();
    againstTheListing(state, [&] {
        LibraryListModel list(*model);
        readVisibleRows(list);
    });
}
BENCHMARK(BM_ListModelBuild)->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke(benchmark::State& state) {
    auto model = loadedModel();
    LibraryListModel list(*model);
    bool longer = false;
    againstTheListing(state, [&] {
        model->navigation().setSearch(longer ? QStringLiteral("note 12") : QStringLiteral("note 1"));
        longer = !longer;
        readVisibleRows(list);
    });
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_SectionSwitch(benchmark::State& state) {
    auto model = loadedModel();
    LibraryListModel list(*model);
    bool label = false;
    againstTheListing(state, [&] {
        model->navigation().setSection(label ? QStringLiteral("label:work") : QStringLiteral("notes"));
        label = !label;
        readVisibleRows(list);
    });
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
    // Each edit is timed until its save lands, the row's change.
    int i = 0;
    for (auto _ : state) {
        if (!editTitleUntilSaved(*model, QStringLiteral("Edited %1.%2").arg(run).arg(++i))) {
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
// edits per call, so the text stays the same).
class DocumentKeystrokes {
public:
    DocumentKeystrokes(int units, bool styled) : m_cursor(&m_document) {
        m_document.setUndoRedoEnabled(false);
        m_document.setPlainText(markdown(units));
        if (styled) m_styler = std::make_unique<vellora::MarkdownStyler>(&m_document, 15);
        // The same keystroke at every size: in the middle of the plain line
        // of the paragraph nearest the middle of the text, whatever the
        // truncation left there.
        QTextBlock block = m_document.findBlock(m_document.characterCount() / 2);
        while (block.isValid() && !block.text().startsWith(QStringLiteral("Plain"))) block = block.next();
        m_middle = block.position() + block.length() / 2;
    }
    void type() {
        m_cursor.setPosition(m_middle);
        m_cursor.insertText(QStringLiteral("x"));
        m_cursor.setPosition(m_middle);
        m_cursor.setPosition(m_middle + 1, QTextCursor::KeepAnchor);
        m_cursor.removeSelectedText();
    }

private:
    QTextDocument m_document;
    std::unique_ptr<vellora::MarkdownStyler> m_styler;
    QTextCursor m_cursor;
    int m_middle = 0;
};

// "ratio": the keystroke at this size over the same keystroke at 1,000
// units, in alternating batches.
void BM_KeystrokeStyled(benchmark::State& state) {
    DocumentKeystrokes keystrokes(int(state.range(0)), true);
    DocumentKeystrokes small(1'000, true);
    bench::alternate(
        state, 200, [&] { keystrokes.type(); }, [&] { small.type(); }, 2);
}
BENCHMARK(BM_KeystrokeStyled)->Arg(1'000)->Arg(390'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_KeystrokePlain(benchmark::State& state) {
    DocumentKeystrokes keystrokes(int(state.range(0)), false);
    for (auto _ : state) keystrokes.type();
}
BENCHMARK(BM_KeystrokePlain)->Arg(1'000)->Arg(390'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// The whole keystroke in a window: a typed character and its deletion sent
// as key events to the editor's Markdown text view or to a plain TextEdit
// on the same text, each followed by a rendered frame.
class WindowKeystrokes {
public:
    WindowKeystrokes(QQmlEngine& engine, const char* source, int units) : m_component(&engine), m_text(markdown(units)) {
        m_component.setData(source, QUrl());
        m_object.reset(m_component.create());
        auto* root = qobject_cast<QQuickItem*>(m_object.get());
        if (!root) return;
        m_window.resize(760, 560);
        root->setParentItem(m_window.contentItem());
        m_edit = root->property("textEdit").value<QQuickItem*>();
        if (root->metaObject()->indexOfProperty("noteID") >= 0) {
            root->setProperty("noteID", QStringLiteral("bench"));
            root->setProperty("text", m_text);
        } else {
            m_edit->setProperty("text", m_text);
        }
        m_window.show();
        // A long text reaches the editor's view in pieces: the keys are
        // measured once all of it is in.
        m_controller = root->property("controller").value<vellora::MarkdownTextController*>();
        while (m_controller && m_controller->loading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        m_edit->forceActiveFocus();
        if (m_controller && m_controller->windowed())
            m_controller->selectInText(int(m_text.size() / 2), int(m_text.size() / 2));
        else
            m_edit->setProperty("cursorPosition", m_text.size() / 2);
        m_window.grabWindow();
    }
    // Empty once the view is made.
    QString error() const { return m_edit ? QString() : m_component.errorString(); }
    void type() {
        key(Qt::Key_X, QStringLiteral("x"));
        key(Qt::Key_Backspace, QString());
    }
    // Whether a typed character reaches the text and its deletion takes it
    // out again.
    bool typesIntoTheText() {
        key(Qt::Key_X, QStringLiteral("x"));
        const bool typed = length() == m_text.size() + 1;
        key(Qt::Key_Backspace, QString());
        return typed && length() == m_text.size();
    }
    bool intact() const { return length() == m_text.size(); }

private:
    // The whole text's length: the editor's text item may hold a window of it.
    qsizetype length() const { return m_controller ? m_controller->textLength() : m_edit->property("length").toInt(); }
    void key(int code, const QString& typed) {
        // Two windows take turns: the one typed into is the active one and
        // holds the focus (a window made active while the other's long text
        // came in takes the keys from it otherwise).
        if (!m_window.isActive()) {
            m_window.requestActivate();
            while (!m_window.isActive()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        if (!m_edit->hasActiveFocus()) m_edit->forceActiveFocus();
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, typed);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, typed);
        QCoreApplication::sendEvent(&m_window, &press);
        QCoreApplication::sendEvent(&m_window, &release);
        m_window.grabWindow();
    }

    QQmlComponent m_component;
    std::unique_ptr<QObject> m_object;
    QQuickWindow m_window;
    QQuickItem* m_edit = nullptr;
    vellora::MarkdownTextController* m_controller = nullptr;
    QString m_text;
};

// "ratio": the editor's keystroke over the plain TextEdit's on the same
// text, in alternating batches.
void BM_EditorKeystrokeAgainstPlain(benchmark::State& state) {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    WindowKeystrokes styled(engine, styledEditor, int(state.range(0)));
    WindowKeystrokes plain(engine, plainEditor, int(state.range(0)));
    for (WindowKeystrokes* view : {&styled, &plain}) {
        if (!view->error().isEmpty()) {
            state.SkipWithError(qPrintable(view->error()));
            return;
        }
        if (!view->typesIntoTheText()) {
            state.SkipWithError("the keys did not reach the editor");
            return;
        }
    }
    bench::alternate(
        state, 3, [&] { styled.type(); }, [&] { plain.type(); }, 1.5);
    if (!styled.intact() || !plain.intact()) state.SkipWithError("the keys did not reach the editor");
}
BENCHMARK(BM_EditorKeystrokeAgainstPlain)->Arg(1'000)->Arg(390'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    return bench::runBenchmarks<QGuiApplication>(argc, argv); // fonts for the styled document
}
