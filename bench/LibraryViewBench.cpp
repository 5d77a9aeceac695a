// The library list's keys and clicks at 100,000 notes with the delegate
// work they cause, each against the same change in a list of plain Qt Quick
// rows in the same engine (aim: within 1.15×, "ratio"): a search key (typed
// into the page's search field), a section switch, and the first opening of
// Notes (the sidebar's Notes row clicked in the main window, which opened on
// Capture). Each is also printed against a key typed into a bare TextField
// ("bare_ratio"), for reading.
//
// Also a note opened from the list at 1,000 and 100,000 notes, first and
// later openings, against two frames.
//
// Each action is timed from its event to the next frame its window draws
// : the render loop's own frame of an exposed window, which paints
// only what changed, as a user's window does. The platform's wait before
// that frame (a few milliseconds of idle, the same for any change) is set to
// none, so that the frame follows the event's work at once on both sides.
// The same actions ended by a grab of the window instead are "grab_ratio":
// a grab also renders only what changed, but then copies the whole window
// into an image, which weighs the same on both sides. A key goes to an
// active window, activated (and its frame drawn) before the key is timed.
//
// Beside each ratio, "plain_rows_ratio" times the same change in a window
// of plain Qt Quick items against the same bare key: a search field over a
// ListView of a screenful of rows, each of four plain Texts (title, preview,
// labels, date), every one of which reads otherwise after the change. It is
// what any Qt Quick list pays to show fifteen rows anew, with no model and
// no application behind it.
#include "KeptForTheRun.h"
#include "NoSession.h"
#include "SameRun.h"
#include "SampleLibrary.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Presenters/Window/NotesWindowView.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <QCoro/QCoroTask>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace {

using vellora::NotesModel;
using vellora::NotesWindowView;

constexpr int libraryNotes = 100'000;
constexpr double goal = 1.15;

using bench::NoSession;

QString library() {
    static std::unique_ptr<QTemporaryDir> folder;
    if (!folder) {
        folder = std::make_unique<QTemporaryDir>();
        vellora::LocalNotesStore store(folder->filePath(QStringLiteral("Local")), sampleLibraryClock());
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

// Runs the event loop for `ms` milliseconds.
void settle(int ms) {
    QEventLoop waiting;
    QTimer::singleShot(ms, &waiting, &QEventLoop::quit);
    waiting.exec();
}

// Runs the event loop until `done()`, for 10 s at the most; returns done().
template <typename Done>
bool settleUntil(Done&& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < until) settle(1);
    return done();
}

// How an action's frame is taken.
enum class Finish { nextFrame, grab };

// The seconds from the start of `action` to the end of the window's next
// frame; none when no frame came within a second (the action changed
// nothing on screen, or never reached the window).
template <typename Action>
std::optional<double> toFrame(QQuickWindow& window, Finish finish, Action&& action) {
    bool drawn = false;
    QEventLoop waiting;
    // Only a frame synchronised after the action began shows it: a frame
    // already on its way (anything animating keeps one coming) does not.
    std::atomic<bool> acting = false;
    std::atomic<bool> synced = false;
    const auto sync = QObject::connect(
        &window, &QQuickWindow::afterSynchronizing, &window, [&] { synced = acting.load(); }, Qt::DirectConnection);
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &waiting, [&] {
        if (!synced) return;
        drawn = true;
        waiting.quit();
    });
    const double taken = bench::seconds([&] {
        acting = true;
        action();
        if (finish == Finish::grab) {
            window.grabWindow();
            drawn = true;
        } else if (!drawn) {
            QTimer::singleShot(1000, &waiting, &QEventLoop::quit);
            waiting.exec();
        }
    });
    QObject::disconnect(connection);
    QObject::disconnect(sync);
    if (!drawn) return std::nullopt;
    return taken;
}

// The window takes the keyboard, with `item` focused in it, and draws what
// that changed, before anything is timed in it.
void activate(QQuickWindow& window, QQuickItem* item) {
    if (QGuiApplication::focusWindow() != &window) {
        window.requestActivate();
        for (int i = 0; i < 100 && QGuiApplication::focusWindow() != &window; ++i) settle(1);
    }
    if (item && !item->hasActiveFocus()) item->forceActiveFocus();
    settle(20);
}

// A field typed into by turns: a letter, then its deletion, each key timed
// to its window's frame after the window and the field took the keyboard.
class TypedField {
public:
    TypedField(QQuickWindow& window, QQuickItem* field, int code, QString letter)
        : m_window(window), m_field(field), m_code(code), m_letter(std::move(letter)) {}
    std::optional<double> key(Finish finish) {
        activate(m_window, m_field);
        const bool letter = std::exchange(m_letterNext, !m_letterNext);
        return toFrame(m_window, finish, [&] {
            if (letter)
                sendKey(m_window, m_code, m_letter);
            else
                sendKey(m_window, Qt::Key_Backspace, QString());
        });
    }
    // Whether the field holds what its keys typed.
    bool typed() const { return m_field->property("text").toString() == (m_letterNext ? QString() : m_letter); }

private:
    QQuickWindow& m_window;
    QQuickItem* m_field;
    int m_code;
    QString m_letter;
    bool m_letterNext = true;
};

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

private:
    QQmlComponent m_component;
    std::unique_ptr<QObject> m_object;
    QQuickItem* m_root = nullptr;
    QQuickWindow m_window;
};

// The application's main window over the window view, as the application
// shows it.
class MainWindow {
public:
    MainWindow(QQmlEngine& engine, NotesWindowView& view)
        : m_component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Window/MainWindow.qml"))) {
        m_window.reset(qobject_cast<QQuickWindow*>(
            m_component.createWithInitialProperties({{QStringLiteral("window"), QVariant::fromValue(&view)}})));
        if (m_window) m_window->show();
    }
    QString error() const { return m_window ? QString() : m_component.errorString(); }
    // Also among the items loaders made, which are not their children.
    QQuickItem* find(const QString& name) const { return find(m_window->contentItem(), name); }
    QQuickWindow& window() { return *m_window; }
    // Whether the window has made what it makes ahead once it has drawn
    // (the library's page with its rows, the toast): the library's page is
    // ready, its list has rows, and no loader is still loading.
    bool madeAhead() const {
        const QQuickItem* page = find(QStringLiteral("libraryPagePart"));
        if (!page || page->property("status").toInt() != loaderReady || loading(m_window->contentItem())) return false;
        const QQuickItem* list = find(QStringLiteral("noteList"));
        const auto* rows = list ? list->property("contentItem").value<QQuickItem*>() : nullptr;
        const QList<QQuickItem*> made = rows ? rows->childItems() : QList<QQuickItem*>();
        return std::any_of(made.begin(), made.end(),
                           [](const QQuickItem* row) { return row->objectName().startsWith(QLatin1String("noteRow:")); });
    }

private:
    static constexpr int loaderReady = 1;   // Loader.Ready
    static constexpr int loaderLoading = 2; // Loader.Loading
    static QQuickItem* find(QQuickItem* item, const QString& name) {
        if (item->objectName() == name) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = find(child, name)) return found;
        return nullptr;
    }
    static bool loading(const QQuickItem* item) {
        if (item->inherits("QQuickLoader") && item->property("status").toInt() == loaderLoading) return true;
        const QList<QQuickItem*> children = item->childItems();
        return std::any_of(children.begin(), children.end(), [](const QQuickItem* child) { return loading(child); });
    }
    QQmlComponent m_component;
    std::unique_ptr<QQuickWindow> m_window;
};

constexpr const char* bareDocument = R"(
import QtQuick
import QtQuick.Controls
Item { width: 760; height: 560; TextField { objectName: "field"; width: 220 } }
)";

// The plain rows: `other` turns every row to another note (a section
// switch), the field's text changes every row too (a search key), and
// `shown` shows the list (the first opening, beside `other`).
constexpr const char* plainRows = R"(
import QtQuick
import QtQuick.Controls
Item {
    id: root
    width: 760; height: 560
    property bool other: false
    property bool shown: true
    TextField { id: field; objectName: "field"; width: 220 }
    ListView {
        y: 48; width: parent.width; height: parent.height - 48
        visible: root.shown
        model: 15
        delegate: Item {
            required property int index
            width: ListView.view.width; height: 56
            readonly property string note: (root.other ? "Meeting " : "Note ") + field.text + " " + index
            Text { x: 12; y: 8; width: 460; elide: Text.ElideRight; font.pixelSize: 14; text: note }
            Text { x: 12; y: 30; width: 460; elide: Text.ElideRight; font.pixelSize: 12; text: "A paragraph of " + note + ", as a typical note body reads." }
            Text { x: 520; y: 8; font.pixelSize: 11; text: (root.other ? "home " : "work ") + field.text.length }
            Text { x: 660; y: 8; font.pixelSize: 11; text: (root.other ? "Yesterday " : "Today ") + index + ":" + field.text.length }
        }
    }
}
)";

const QUrl libraryPage(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Library/LibraryPage.qml"));

struct Fixture {
    QQmlEngine engine;
    std::unique_ptr<NotesModel> model;
    std::unique_ptr<NotesWindowView> window;
    std::unique_ptr<View> bare;
    std::optional<TypedField> bareField;
    std::unique_ptr<View> plain;
    QQuickItem* plainField = nullptr;
    std::optional<TypedField> plainSearch;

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
        bare = std::make_unique<View>(engine, bareDocument);
        if (bare->error().isEmpty())
            bareField.emplace(bare->window(), bare->find(QStringLiteral("field")), Qt::Key_X, QStringLiteral("x"));
        plain = std::make_unique<View>(engine, plainRows);
        if (plain->error().isEmpty()) {
            plainField = plain->find(QStringLiteral("field"));
            plainSearch.emplace(plain->window(), plainField, Qt::Key_2, QStringLiteral("2"));
        }
    }
    std::unique_ptr<View> page() {
        return std::make_unique<View>(engine, libraryPage,
                                      QVariantMap{{QStringLiteral("window"), QVariant::fromValue(window.get())}});
    }
    // One key into the bare field to its frame: a letter, then its deletion.
    std::optional<double> bareKey(Finish finish) { return bareField->key(finish); }
    // The plain rows turned to other notes, or back.
    std::optional<double> plainRowsSwitch(Finish finish) {
        activate(plain->window(), nullptr);
        return toFrame(plain->window(), finish, [&] { flipPlainRows(); });
    }
    // The plain rows shown, turned to other notes, from hidden.
    std::optional<double> plainRowsShown(Finish finish) {
        plainRowsRoot()->setProperty("shown", false);
        activate(plain->window(), nullptr);
        return toFrame(plain->window(), finish, [&] {
            flipPlainRows();
            plainRowsRoot()->setProperty("shown", true);
        });
    }
    QObject* plainRowsRoot() const { return plainField->parentItem(); }
    void flipPlainRows() const { plainRowsRoot()->setProperty("other", !plainRowsRoot()->property("other").toBool()); }
    // Whether the bare field and the plain rows' field hold what their keys typed.
    bool keysTyped() const { return bareField->typed() && plainSearch->typed(); }
};

// Kept for the whole run and released before the application.
Fixture& fixture() { return bench::keptForTheRun<Fixture>(0); }

// The fastest action and baseline, to the next frame and ended by a grab,
// and the counters they make.
class Timings {
public:
    enum Timed { baseline, action, plainRows };
    void take(Finish finish, Timed timed, std::optional<double> seconds) {
        if (!seconds) {
            m_missed = true;
            return;
        }
        double& fastest = m_fastest[finish == Finish::grab][timed];
        fastest = std::min(fastest, *seconds);
    }
    // A step that drew no frame makes the run's numbers meaningless.
    bool missed() const { return m_missed; }
    double actionSeconds() const { return m_fastest[0][action]; }
    void report(benchmark::State& state, const std::string& unit, double scale) const {
        const auto& frame = m_fastest[0];
        const auto& grab = m_fastest[1];
        state.counters["action_" + unit] = frame[action] * scale;
        state.counters["baseline_" + unit] = frame[baseline] * scale;
        state.counters["grab_action_" + unit] = grab[action] * scale;
        state.counters["grab_baseline_" + unit] = grab[baseline] * scale;
        state.counters["grab_ratio"] = grab[action] / grab[baseline];
        state.counters["plain_rows_" + unit] = frame[plainRows] * scale;
        state.counters["plain_rows_ratio"] = frame[plainRows] / frame[baseline];
        state.counters["bare_ratio"] = frame[action] / frame[baseline];
        bench::reportRatio(state, frame[action] / frame[plainRows], goal);
    }

private:
    static constexpr double none = std::numeric_limits<double>::infinity();
    double m_fastest[2][3] = {{none, none, none}, {none, none, none}};
    bool m_missed = false;
};

// Each iteration times the action, the bare key and the same change in the
// plain rows in turn, to the next frame and then ended by a grab.
template <typename Action, typename PlainRows>
void againstBareKey(benchmark::State& state, Fixture& f, Action&& action, PlainRows&& plainRows) {
    if (!f.bareField || !f.plainSearch) {
        state.SkipWithError(qPrintable(f.bare->error() + f.plain->error()));
        return;
    }
    Timings timings;
    for (auto _ : state)
        for (const Finish finish : {Finish::nextFrame, Finish::grab}) {
            timings.take(finish, Timings::action, action(finish));
            timings.take(finish, Timings::baseline, f.bareKey(finish));
            timings.take(finish, Timings::plainRows, plainRows(finish));
        }
    if (timings.missed())
        state.SkipWithError("a step drew no frame");
    else if (!f.keysTyped())
        state.SkipWithError("the keys did not reach the bare field or the plain rows");
    timings.report(state, "us", 1e6);
}

void BM_SearchKeyAgainstBareField(benchmark::State& state) {
    Fixture& f = fixture();
    auto page = f.page();
    if (!page->error().isEmpty()) {
        state.SkipWithError(qPrintable(page->error()));
        return;
    }
    QQuickItem* search = page->find(QStringLiteral("librarySearch"));
    activate(page->window(), search);
    for (QChar c : QStringLiteral("note 1")) sendKey(page->window(), 0, QString(c));
    if (f.model->search() != QStringLiteral("note 1")) {
        state.SkipWithError("the keys did not reach the search field");
        return;
    }
    TypedField searchField(page->window(), search, Qt::Key_2, QStringLiteral("2"));
    againstBareKey(
        state, f, [&](Finish finish) { return searchField.key(finish); },
        [&](Finish finish) { return f.plainSearch->key(finish); });
    f.model->navigation().setSearch(QString());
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
    againstBareKey(
        state, f,
        [&](Finish finish) {
            activate(page->window(), nullptr);
            const QString section = std::exchange(label, !label) ? QStringLiteral("label:work") : QStringLiteral("notes");
            return toFrame(page->window(), finish, [&] { f.model->navigation().setSection(section); });
        },
        [&](Finish finish) { return f.plainRowsSwitch(finish); });
    f.model->navigation().setSection(QStringLiteral("notes"));
}
BENCHMARK(BM_SectionSwitchAgainstBareField)->Unit(benchmark::kMillisecond)->Iterations(40);

// The seconds from the click on the sidebar's Notes row to the frame that
// shows the list, in a main window just opened on Capture and left to
// settle as a user's is before the first click (what it makes ahead, made);
// none when it failed.
std::optional<double> firstNotesOpen(Fixture& f, Finish finish) {
    f.model->navigation().setSection(QStringLiteral("capture"));
    MainWindow main(f.engine, *f.window);
    if (!main.error().isEmpty()) return std::nullopt;
    activate(main.window(), nullptr);
    if (!settleUntil([&] { return main.madeAhead(); })) return std::nullopt;
    QQuickItem* notes = main.find(QStringLiteral("destination:notes"));
    if (!notes) return std::nullopt;
    const QPoint centre = notes->mapToScene(QPointF(notes->width() / 2, notes->height() / 2)).toPoint();
    const auto taken = toFrame(main.window(), finish, [&] { QTest::mouseClick(&main.window(), Qt::LeftButton, {}, centre); });
    const QQuickItem* list = main.find(QStringLiteral("noteList"));
    const auto& rows = list ? list->property("contentItem").value<QQuickItem*>()->childItems() : QList<QQuickItem*>();
    const bool shown = std::any_of(rows.begin(), rows.end(), [](const QQuickItem* row) {
        return row->isVisible() && row->objectName().startsWith(QLatin1String("noteRow:"));
    });
    if (!list || !list->isVisible() || !shown) return std::nullopt;
    return taken;
}

// The same opening over a list of a screenful of those notes tells what of
// it follows the library ("small_library_ms", "against_small").
void BM_FirstNotesOpenAgainstBareField(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.bareField || !f.plainSearch) {
        state.SkipWithError(qPrintable(f.bare->error() + f.plain->error()));
        return;
    }
    const std::vector<vellora::LibraryNote> notes = f.model->notes();
    const std::vector<vellora::LibraryNote> screenful(notes.begin(), notes.begin() + 40);
    Timings timings;
    double fastestSmall = std::numeric_limits<double>::infinity();
    bool missed = false;
    for (auto _ : state) {
        f.model->setNotes(screenful);
        waitForTheIndex(*f.model);
        const auto small = firstNotesOpen(f, Finish::nextFrame);
        missed = missed || !small;
        fastestSmall = std::min(fastestSmall, small.value_or(fastestSmall));
        f.model->setNotes(notes);
        waitForTheIndex(*f.model);
        for (const Finish finish : {Finish::nextFrame, Finish::grab}) {
            timings.take(finish, Timings::action, firstNotesOpen(f, finish));
            timings.take(finish, Timings::baseline, f.bareKey(finish));
            timings.take(finish, Timings::plainRows, f.plainRowsShown(finish));
        }
    }
    f.model->navigation().setSection(QStringLiteral("notes"));
    if (missed || timings.missed()) state.SkipWithError("an opening did not show the list, or a step drew no frame");
    timings.report(state, "ms", 1e3);
    state.counters["small_library_ms"] = fastestSmall * 1e3;
    state.counters["against_small"] = timings.actionSeconds() / fastestSmall;
}
BENCHMARK(BM_FirstNotesOpenAgainstBareField)->Unit(benchmark::kMillisecond)->Iterations(8);

// The seconds from a click on the row of `id` in the shown list to the
// frame that shows the note in the editor; none when it failed.
std::optional<double> noteOpen(MainWindow& main, const QString& id) {
    QQuickItem* row = nullptr;
    if (!settleUntil([&] { return (row = main.find(QStringLiteral("noteRow:") + id)) && row->isVisible(); })) return std::nullopt;
    activate(main.window(), nullptr);
    const QPoint centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
    const auto taken =
        toFrame(main.window(), Finish::nextFrame, [&] { QTest::mouseClick(&main.window(), Qt::LeftButton, {}, centre); });
    const QQuickItem* body = main.find(QStringLiteral("noteBody"));
    const QQuickItem* page = main.find(QStringLiteral("editorPage"));
    if (!body || !page || !page->isVisible() || !body->isVisible()) return std::nullopt;
    return taken;
}

// The notes whose rows the list shows whole, top to bottom.
std::vector<QString> shownRowIDs(MainWindow& main) {
    std::vector<std::pair<qreal, QString>> rows;
    const QQuickItem* list = main.find(QStringLiteral("noteList"));
    if (!list) return {};
    const qreal top = list->property("contentY").toReal();
    for (const QQuickItem* row : list->property("contentItem").value<QQuickItem*>()->childItems())
        if (row->isVisible() && row->objectName().startsWith(QLatin1String("noteRow:")) && row->y() >= top
            && row->y() + row->height() <= top + list->height())
            rows.emplace_back(row->y(), row->objectName().mid(8));
    std::sort(rows.begin(), rows.end());
    std::vector<QString> ids;
    for (auto& row : rows) ids.push_back(row.second);
    return ids;
}

// Back from the editor to the list, by the editor's back button.
bool backToTheList(MainWindow& main) {
    QQuickItem* back = main.find(QStringLiteral("backButton"));
    if (!back) return false;
    const QPoint centre = back->mapToScene(QPointF(back->width() / 2, back->height() / 2)).toPoint();
    QTest::mouseClick(&main.window(), Qt::LeftButton, {}, centre);
    return settleUntil([&] {
        const QQuickItem* list = main.find(QStringLiteral("noteList"));
        return list && list->isVisible();
    });
}

// A note opened from the list, the most frequent click of the application,
// in a library of range(0) notes: "cold_ms" the first opening in a main
// window just opened on Notes, "warm_ms" each later one, back to the list
// in between, each against two frames of 60 Hz (the goals: a warm opening
// within two frames, "ratio", and a cold one within three, "cold_frames").
void BM_NoteOpenFromTheList(benchmark::State& state) {
    Fixture& f = fixture();
    const std::vector<vellora::LibraryNote> notes = f.model->notes();
    const auto count = std::min<std::size_t>(std::size_t(state.range(0)), notes.size());
    if (count < notes.size()) {
        f.model->setNotes(std::vector<vellora::LibraryNote>(notes.begin(), notes.begin() + std::ptrdiff_t(count)));
        waitForTheIndex(*f.model);
    }
    constexpr double frame = 1.0 / 60;
    double cold = std::numeric_limits<double>::infinity();
    double warm = std::numeric_limits<double>::infinity();
    bool missed = false;
    for (auto _ : state) {
        f.model->navigation().setSection(QStringLiteral("notes"));
        f.model->navigation().setSelection(std::nullopt);
        MainWindow main(f.engine, *f.window);
        if (!main.error().isEmpty()) return state.SkipWithError(qPrintable(main.error()));
        activate(main.window(), nullptr);
        if (!settleUntil([&] { return main.madeAhead(); })) return state.SkipWithError("the list was not made");
        settle(200);
        const std::vector<QString> ids = shownRowIDs(main);
        if (ids.size() < 6) return state.SkipWithError("the list shows too few rows");
        const auto first = noteOpen(main, ids[0]);
        missed = missed || !first;
        cold = std::min(cold, first.value_or(cold));
        for (std::size_t i = 1; i < 6 && !missed; ++i) {
            missed = !backToTheList(main);
            settle(50);
            const auto later = missed ? std::nullopt : noteOpen(main, ids[i]);
            missed = missed || !later;
            warm = std::min(warm, later.value_or(warm));
        }
        f.model->navigation().setSelection(std::nullopt);
    }
    if (count < notes.size()) {
        f.model->setNotes(notes);
        waitForTheIndex(*f.model);
    }
    if (missed) state.SkipWithError("an opening did not show the note, or the list did not come back");
    state.counters["cold_ms"] = cold * 1e3;
    state.counters["warm_ms"] = warm * 1e3;
    state.counters["cold_frames"] = cold / frame;
    state.counters["warm_frames"] = warm / frame;
    bench::reportRatio(state, warm / (2 * frame), 1.0);
}
BENCHMARK(BM_NoteOpenFromTheList)->Arg(1'000)->Arg(libraryNotes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    // A window's next frame follows the change that asked for it at once
    // (the platform's default waits 5 ms first).
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    return bench::runKeeping<Fixture>(argc, argv);
}
