// Speed of the library list and the editor's styling, each beside its
// baseline from the same run.
//   List (100,000 notes): building the list model, a search keystroke and a
//   section switch each against the store's listing of the same notes (aim:
//   a fifth of it each); a change of one note's draft (one row).
//   Styling: one keystroke's styler work at 1,000, 390,000 and 1,000,000
//   UTF-16 units (aim: within twice the 1,000 cost; above the cap nothing is
//   restyled) beside the same keystroke in an unstyled document.
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraCloudIntegration/SessionStorage.h"
#include "VelloraProduct/Library/LibraryListModel.h"
#include "VelloraProduct/Library/MarkdownStyler.h"
#include "VelloraProduct/Notes/NotesModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <memory>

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
        store.transaction([&](LocalNotesStore::Transaction& tx) {
            for (int i = 0; i < libraryNotes; ++i)
                store.create(tx,
                             notes::NoteInput(std::nullopt, QStringLiteral("Note %1").arg(i),
                                              QStringLiteral("## Heading %1\nA paragraph of a typical note body. ").arg(i).repeated(4),
                                              QStringList{i % 2 ? QStringLiteral("work") : QStringLiteral("home")},
                                              i % 10 == 0, std::nullopt),
                             QStringLiteral("n%1").arg(i));
        });
    }
    return folder->filePath(QStringLiteral("Local"));
}

std::unique_ptr<NotesModel> loadedModel() {
    const vellora::ServiceConfiguration configuration(QUrl(QStringLiteral("http://127.0.0.1:9/api/v1/")),
                                                      vellora::ServiceConfiguration::developmentBundleID, true);
    auto model = std::make_unique<NotesModel>(vellora::ProductService(configuration, std::make_shared<NoSession>()),
                                              library(), false, vellora::BillingFollowUp({}, nullptr),
                                              vellora::AccountCheckRetry({}, {}), vellora::NotesPlatform{});
    auto task = model->refresh();  // the local load completes without suspending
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

void BM_NoteChange(benchmark::State& state) {
    auto model = loadedModel();
    LibraryListModel list(*model);
    model->select(model->notes().at(500));
    const QString id = model->notes().at(500).id;
    int changedRows = 0;
    QObject::connect(&list, &QAbstractItemModel::dataChanged, [&] { ++changedRows; });
    int i = 0;
    for (auto _ : state) {
        auto drafts = model->drafts();
        drafts[id].title = QStringLiteral("Draft %1").arg(++i);
        drafts[id].generation += 1;
        model->setDrafts(std::move(drafts));
    }
    if (changedRows != i) state.SkipWithError("a draft change was not exactly one row's change");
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

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);  // fonts for the styled document
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
