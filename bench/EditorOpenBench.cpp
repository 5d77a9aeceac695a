// The editor on a long note, each beside a plain TextEdit in the same run:
//   open: a 390,000-character note from before its document is built to its
//   first rendered frame, in the editor's Markdown text view (styled)
//   against a plain TextEdit given the same text (aim: within 1.5×), the
//   editor's caret and view at the note's top;
//   keystroke: a typed character and its deletion, each with its frame, in
//   the same two (aim: within 1.5×);
//   paste: 10 MB pasted with Ctrl+V into an open note of the editor page
//   over a local library, in a window of the main window's size, against
//   the same paste into a plain TextEdit and the same note opened from the
//   library, each in a fresh process (aims: the paste's process within
//   512 MB of RSS; a key afterwards, with its frame, within 1.5× the plain
//   TextEdit's; the paste's time until all of it is in, which the editor
//   spreads over frames that the plain TextEdit stops for, is printed for
//   reading); and the same paste into the Markdown text view alone, the
//   editor's own share without the notes model;
//   live: the same paste, and the same text stored and opened, in a window
//   that draws on its own, each in a fresh process (aims: no gap between two
//   frames over 100 ms while the text comes in, its first frame within
//   0.5 s, a key after it within two frames, 33 ms), and the same for the
//   390,000-character note (a key within a frame).
#include "NoSession.h"
#include "SameRun.h"
#include "ProcStatus.h"
#include "EditorViews.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Presenters/Window/NotesWindowView.h"
#include "VelloraSupport/AllocatorSettings.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <QCoro/QCoroTask>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <malloc.h>
#include <memory>

namespace {

using bench::residentMegabytes;

constexpr int longNote = 390'000;
constexpr qsizetype pasted = 10 * 1024 * 1024;

QString markdown(qsizetype units) {
    const QString paragraph = QStringLiteral("## A heading\n- a list item with **bold** and *italic* words\n"
                                             "> a quoted line with `code`\nPlain text of a note, typed by hand.\n\n");
    QString text = paragraph.repeated(units / paragraph.size() + 1);
    text.truncate(units);
    return text;
}

// The one engine of the benchmark's views, as the application has one:
// its imports are loaded once, by a first view made before any timing.
QQmlEngine& engine() {
    static QQmlEngine* engine = [] {
        auto* made = new QQmlEngine;
        made->addImportPath(QStringLiteral("qrc:/qt/qml"));
        return made;
    }();
    return *engine;
}

// A key pressed and released in `window`.
void press(QQuickWindow& window, int code, const QString& typed, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, code, modifiers, typed);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers, typed);
    QCoreApplication::sendEvent(&window, &press);
    QCoreApplication::sendEvent(&window, &release);
}

// A typed key and its frame.
void typeKey(QQuickWindow& window, int code, const QString& typed) {
    press(window, code, typed);
    QCoreApplication::processEvents();
    window.grabWindow();
}

// Whether a Markdown text view at or below `item` still takes in a long text.
bool loading(QQuickItem* item) {
    if (!item) return false;
    if (const auto* controller = item->property("controller").value<QObject*>();
        controller && controller->property("loading").toBool())
        return true;
    const auto children = item->childItems();
    return std::any_of(children.begin(), children.end(), [](QQuickItem* child) { return loading(child); });
}

// The length of the text an editor holds: the Markdown text view's whole
// text where its text item holds a window of it.
qsizetype wholeLength(QQuickItem* edit) {
    for (QQuickItem* item = edit; item; item = item->parentItem())
        if (const auto* controller = item->property("controller").value<QObject*>())
            return controller->property("textLength").toInt();
    return edit->property("length").toInt();
}

// One editor in a window of its own.
struct Editor {
    std::unique_ptr<QObject> object;
    QQuickWindow window;
    QQuickItem* edit = nullptr;

    explicit Editor(const char* source) {
        QQmlComponent component(&engine());
        component.setData(source, QUrl());
        object.reset(component.create());
        auto* root = qobject_cast<QQuickItem*>(object.get());
        if (!root) return;
        window.resize(760, 560);
        root->setParentItem(window.contentItem());
        edit = root->property("textEdit").value<QQuickItem*>();
    }

    // Gives the text as a note is opened (the view's text, or the plain
    // TextEdit's), then renders the first frame; `whole`: and waits until
    // all of a long text is in.
    void open(const QString& text, bool whole = false) {
        auto* root = qobject_cast<QQuickItem*>(object.get());
        if (root->metaObject()->indexOfProperty("noteID") >= 0) {
            root->setProperty("noteID", QStringLiteral("bench"));
            root->setProperty("text", text);
        } else {
            edit->setProperty("text", text);
        }
        window.show();
        window.grabWindow();
        // The styling that follows the text at the next turn, and its frame.
        QCoreApplication::processEvents();
        window.grabWindow();
        while (whole && loading(root)) QCoreApplication::processEvents();
    }

    void key(int code, const QString& typed) { typeKey(window, code, typed); }
};

using bench::seconds;

void BM_OpenLongNote(benchmark::State& state) {
    const QString text = markdown(longNote);
    for (const char* source : {plainEditor, styledEditor}) Editor{source};
    // The fastest open of each, in turns, so that a shared machine's load
    // weighs on both alike.
    double styled = std::numeric_limits<double>::infinity();
    double plain = std::numeric_limits<double>::infinity();
    for (auto _ : state) {
        plain = std::min(plain, seconds([&] {
                             Editor editor(plainEditor);
                             editor.open(text);
                         }));
        bool atTop = false;
        styled = std::min(styled, seconds([&] {
                              Editor editor(styledEditor);
                              if (!editor.edit) return state.SkipWithError("the editor did not load");
                              editor.open(text);
                              const auto* flickable = editor.object->property("flickable").value<QObject*>();
                              atTop = editor.edit->property("cursorPosition").toInt() == 0 && flickable
                                      && flickable->property("contentY").toReal() == 0;
                          }));
        if (!atTop) return state.SkipWithError("the note did not open at its top");
    }
    state.counters["styled_ms"] = styled * 1000;
    state.counters["plain_ms"] = plain * 1000;
    bench::reportRatio(state, styled / plain, 1.5);
}
BENCHMARK(BM_OpenLongNote)->Unit(benchmark::kMillisecond)->Iterations(5);

// Twenty keystrokes in each editor per iteration, one editor at a time (a
// window of its own, focused), the styled one first.
double keystrokes(const char* source, const QString& text, bool& arrived) {
    Editor editor(source);
    if (!editor.edit) return 0;
    editor.open(text, true);
    editor.window.requestActivate();
    editor.edit->forceActiveFocus();
    editor.edit->setProperty("cursorPosition", text.size() / 2);
    const double spent = seconds([&] {
        for (int i = 0; i < 10; ++i) {
            editor.key(Qt::Key_X, QStringLiteral("x"));
            editor.key(Qt::Key_Backspace, QString());
        }
    });
    arrived =
        arrived && wholeLength(editor.edit) == text.size() && editor.edit->property("cursorPosition").toInt() == text.size() / 2;
    return spent;
}

void BM_KeystrokeInLongNote(benchmark::State& state) {
    const QString text = markdown(longNote);
    double styled = 0;
    double plain = 0;
    bool arrived = true;
    for (auto _ : state) {
        styled += keystrokes(styledEditor, text, arrived);
        plain += keystrokes(plainEditor, text, arrived);
    }
    if (!arrived || styled == 0) state.SkipWithError("keys did not arrive");
    const double keys = 20.0 * double(state.iterations());
    state.counters["styled_ms"] = styled * 1000 / keys;
    state.counters["plain_ms"] = plain * 1000 / keys;
    state.counters["ratio"] = styled / plain;
    state.counters["goal"] = 1.5;
}
BENCHMARK(BM_KeystrokeInLongNote)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- Paste memory, each case in a fresh process ----------------------------------

// The allocator's side of the RSS: bytes the program holds (heap chunks in
// use and mapped chunks) and bytes it freed that the heap keeps, in MB.
struct HeapUse {
    double live = 0;
    double kept = 0;
};

HeapUse heapUse() {
    const struct mallinfo2 info = mallinfo2();
    return {double(info.uordblks + info.hblkhd) / (1024 * 1024), double(info.fordblks) / (1024 * 1024)};
}

using bench::NoSession;

// Frames of the window until the event loop is idle (a fixed number of
// turns, as a plain TextEdit does not report when it is done) and any long
// text has come in.
void settle(QQuickWindow& window) {
    // A long text comes in between the window's own frames; a grab per turn
    // would draw a frame more after each piece.
    while (loading(window.contentItem())) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    for (int turn = 0; turn < 20; ++turn) {
        QCoreApplication::processEvents();
        window.grabWindow();
    }
}

// Keys typed at the caret after the paste, each with its frame: a
// character and its deletion, five times. Milliseconds per key; `rss` is
// the process's RSS after them.
double keysAfter(QQuickWindow& window, double& rss, HeapUse& heap) {
    settle(window);
    const double spent = seconds([&] {
        for (int i = 0; i < 5; ++i) {
            typeKey(window, Qt::Key_X, QStringLiteral("x"));
            typeKey(window, Qt::Key_Backspace, QString());
        }
    });
    rss = residentMegabytes();
    heap = heapUse();
    return spent * 1000 / 10;
}

void pasteKey(QQuickWindow& window) { press(window, Qt::Key_V, QStringLiteral("v"), Qt::ControlModifier); }

// The editor page's part of the main window at its first size: 1000 × 640
// less the sidebar and its separator.
constexpr QSize pageSize(767, 640);

// A paste into one editor at the page's size, then keys typed after it.
// "plain": the baseline, 10 MB given to a plain TextEdit whole, its caret
// then put at the end, as the pasted text leaves it (its own Ctrl+V of this
// size stalls for minutes in the layout's pass over one change that long).
// "view": the editor's own share, 10 MB pasted with Ctrl+V into the
// Markdown text view alone, with no notes model behind it. Prints the RSS
// before and after, the length reached, the paste's milliseconds and a
// key's after it, and the RSS and the heap's live and kept bytes after the
// keys.
int measureEditorInChild(const char* source, qsizetype size) {
    const bool plain = source == plainEditor;
    const QString text = markdown(size);
    Editor editor(source);
    if (!editor.edit) return 1;
    editor.window.resize(pageSize);
    qobject_cast<QQuickItem*>(editor.object.get())->setSize(QSizeF(pageSize));
    editor.open(QString());
    if (!plain) QGuiApplication::clipboard()->setText(text);
    editor.window.requestActivate();
    editor.edit->forceActiveFocus();
    if (!plain) settle(editor.window);
    const double before = residentMegabytes();
    QElapsedTimer timer;
    timer.start();
    if (plain) {
        editor.edit->setProperty("text", text);
        editor.edit->setProperty("cursorPosition", int(text.size()));
    } else {
        pasteKey(editor.window);
    }
    settle(editor.window);
    const qint64 elapsed = timer.elapsed();
    const double after = residentMegabytes();
    const qsizetype length = wholeLength(editor.edit);
    double keyed = 0;
    HeapUse heap;
    const double key = keysAfter(editor.window, keyed, heap);
    std::printf("%f %f %lld %lld %f %f %f %f\n", before, after, qlonglong(length), qlonglong(elapsed), key, keyed, heap.live,
                heap.kept);
    return 0;
}

// The editor page below in a window that draws by itself, as one does under
// a hover or a spinner: its frames' times from the note's open (or the
// paste's key) until the text is all in and drawn. Prints the longest gap
// between two of them (the first counted from the action), the time to the
// first frame that shows the text, the time until it is all in, and a key's
// time after it with its frame, in milliseconds.
int measureLive(bool paste, vellora::NotesModel& model, QQuickWindow& window, QQuickItem* root, const QString& text) {
    QQmlComponent spinner(qmlEngine(root));
    spinner.setData("import QtQuick\nRectangle { width: 8; height: 8\n"
                    "    NumberAnimation on rotation { from: 0; to: 360; duration: 1000; loops: Animation.Infinite } }",
                    QUrl());
    std::unique_ptr<QObject> spinning(spinner.create());
    if (auto* item = qobject_cast<QQuickItem*>(spinning.get())) item->setParentItem(window.contentItem());
    QQuickItem* body = root->findChild<QQuickItem*>(QStringLiteral("noteBody"));
    if (!body) return 1;
    int before = 0;
    if (paste) {
        model.select(model.notes().front());
        settle(window);
        QGuiApplication::clipboard()->setText(text);
        window.requestActivate();
        body->forceActiveFocus();
        settle(window);
        before = body->property("length").toInt();
    }
    QElapsedTimer timer;
    std::vector<qint64> frames;
    qint64 firstShown = -1;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        frames.push_back(timer.nsecsElapsed());
        if (firstShown < 0 && body->property("length").toInt() > before) firstShown = frames.back();
    });
    timer.start();
    if (paste)
        pasteKey(window);
    else
        model.select(model.notes().front());
    // Bounded: a text that takes longer is reported as not all in.
    while ((loading(root) || firstShown < 0) && timer.elapsed() < 120'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 loaded = timer.nsecsElapsed();
    const std::size_t drawn = frames.size();
    while (frames.size() == drawn && timer.elapsed() < 120'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    qint64 gap = frames.empty() ? timer.nsecsElapsed() : frames.front();
    for (std::size_t i = 1; i < frames.size(); ++i) gap = std::max(gap, frames[i] - frames[i - 1]);
    QObject::disconnect(&window, &QQuickWindow::frameSwapped, &window, nullptr);
    spinning.reset();
    if (!paste) {
        window.requestActivate();
        body->forceActiveFocus();
    }
    double rss = 0;
    HeapUse heap;
    const double key = keysAfter(window, rss, heap);
    const auto draft = model.currentDraft();
    std::printf("%f %f %f %f %lld\n", double(gap) / 1e6, double(firstShown) / 1e6, double(loaded) / 1e6, key,
                qlonglong(draft ? draft->body.size() : 0));
    return 0;
}

// The editor page over a local library of one note, as the window shows it:
// "paste" pastes 10 MB into the open note with Ctrl+V, then types; "open"
// opens the same text stored in the library. Prints as the plain case.
int measureInChild(const QString& mode, qsizetype size) {
    if (mode == QLatin1String("plain")) return measureEditorInChild(plainEditor, size);
    if (mode == QLatin1String("view")) return measureEditorInChild(styledEditor, size);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Local"));
    const QString text = markdown(size);
    const bool stored = mode == QLatin1String("open") || mode == QLatin1String("live-open");
    {
        vellora::LocalNotesStore store(path);
        store.create(
            notes::NoteInput(std::nullopt, QStringLiteral("Long"), stored ? text : QString(), QStringList{}, false, std::nullopt),
            QStringLiteral("long"));
    }
    const vellora::ServiceConfiguration configuration(QStringLiteral("http://127.0.0.1:9/api/v1/"),
                                                      vellora::ServiceConfiguration::developmentBundleID, true);
    vellora::NotesModel model(vellora::ProductService(configuration, std::make_shared<NoSession>()), path, false,
                              vellora::BillingFollowUp({}, nullptr), vellora::AccountCheckRetry({}, {}),
                              vellora::NotesPlatform{});
    QCoro::waitFor(model.refresh()); // the load runs on the library's thread
    vellora::NotesWindowView view(model);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Library/EditorPage.qml")));
    std::unique_ptr<QObject> page(
        component.createWithInitialProperties({{QStringLiteral("window"), QVariant::fromValue(&view)}}));
    auto* root = qobject_cast<QQuickItem*>(page.get());
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQuickWindow window;
    window.resize(pageSize);
    root->setParentItem(window.contentItem());
    root->setSize(QSizeF(pageSize));
    window.show();
    window.grabWindow();
    QCoreApplication::processEvents();
    if (mode.startsWith(QLatin1String("live-")))
        return measureLive(mode == QLatin1String("live-paste"), model, window, root, text);
    double before = residentMegabytes();
    QElapsedTimer timer;
    timer.start();
    if (mode == QLatin1String("open")) {
        model.select(model.notes().front());
    } else {
        model.select(model.notes().front());
        settle(window);
        QGuiApplication::clipboard()->setText(text);
        QQuickItem* body = root->findChild<QQuickItem*>(QStringLiteral("noteBody"));
        if (!body) return 1;
        window.requestActivate();
        body->forceActiveFocus();
        before = residentMegabytes();
        timer.start();
        pasteKey(window);
    }
    settle(window);
    const qint64 elapsed = timer.elapsed();
    const double after = residentMegabytes();
    const auto draft = model.currentDraft();
    const qsizetype length = draft ? draft->body.size() : 0;
    double keyed = after;
    HeapUse heap = heapUse();
    const double key = mode == QLatin1String("paste") ? keysAfter(window, keyed, heap) : 0;
    std::printf("%f %f %lld %lld %f %f %f %f\n", before, after, qlonglong(length), qlonglong(elapsed), key, keyed, heap.live,
                heap.kept);
    return 0;
}

void BM_Paste(benchmark::State& state) {
    struct Result {
        double before = 0, after = 0;
        qint64 length = 0, ms = 0;
        double keyMs = 0, keyed = 0;
        HeapUse heap; // after the keys
    };
    const auto run = [&](const char* mode) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure-editor=") + QLatin1String(mode)});
        // Bounded: a paste that takes longer is reported as not finished.
        if (!child.waitForFinished(180'000)) {
            child.kill();
            child.waitForFinished();
            return Result{};
        }
        const auto fields = child.readAllStandardOutput().trimmed().split(' ');
        Result result;
        if (fields.size() == 8)
            result = {fields[0].toDouble(),
                      fields[1].toDouble(),
                      fields[2].toLongLong(),
                      fields[3].toLongLong(),
                      fields[4].toDouble(),
                      fields[5].toDouble(),
                      {fields[6].toDouble(), fields[7].toDouble()}};
        return result;
    };
    Result paste, plain, open, view;
    for (auto _ : state) {
        paste = run("paste");
        plain = run("plain");
        open = run("open");
        view = run("view");
    }
    if (paste.length < pasted || plain.length < pasted)
        return state.SkipWithError("the paste did not reach the note within 180 s");
    state.counters["paste_rss_mb"] = paste.after;
    state.counters["paste_added_mb"] = paste.after - paste.before;
    state.counters["keyed_rss_mb"] = paste.keyed;
    // Of the RSS after the keys: what the heap holds for the program, and
    // what it was given back but keeps (the allocator's, not the program's).
    state.counters["keyed_live_mb"] = paste.heap.live;
    state.counters["keyed_kept_free_mb"] = paste.heap.kept;
    state.counters["plain_keyed_rss_mb"] = plain.keyed;
    state.counters["goal_rss_mb"] = 512;
    // The editor view alone, without the notes model that saves each edit.
    state.counters["view_keyed_rss_mb"] = view.keyed;
    state.counters["view_paste_ms"] = double(view.ms);
    state.counters["view_key_ms"] = view.keyMs;
    state.counters["open_rss_mb"] = open.after;
    state.counters["plain_rss_mb"] = plain.after;
    state.counters["paste_ms"] = double(paste.ms);
    state.counters["plain_paste_ms"] = double(plain.ms);
    state.counters["paste_ratio"] = double(paste.ms) / double(std::max<qint64>(plain.ms, 1));
    state.counters["key_ms"] = paste.keyMs;
    state.counters["plain_key_ms"] = plain.keyMs;
    state.counters["key_ratio"] = paste.keyMs / std::max(plain.keyMs, 1e-3);
    state.counters["goal"] = 1.5;
}
BENCHMARK(BM_Paste)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BigNoteStaysLive(benchmark::State& state) {
    struct Result {
        double gapMs = 0, firstMs = -1, loadedMs = 0, keyMs = 0;
        qint64 length = 0;
    };
    const auto run = [&](const char* mode, qsizetype size) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--measure-editor=%1:%2").arg(QLatin1String(mode)).arg(size)});
        if (!child.waitForFinished(300'000)) {
            child.kill();
            child.waitForFinished();
            return Result{};
        }
        const auto fields = child.readAllStandardOutput().trimmed().split(' ');
        if (fields.size() != 5) return Result{};
        return Result{fields[0].toDouble(), fields[1].toDouble(), fields[2].toDouble(), fields[3].toDouble(),
                      fields[4].toLongLong()};
    };
    Result paste, open, longOpen;
    for (auto _ : state) {
        paste = run("live-paste", pasted);
        open = run("live-open", pasted);
        longOpen = run("live-open", longNote);
    }
    if (paste.length < pasted || open.length < pasted) return state.SkipWithError("the text did not reach the note");
    state.counters["paste_gap_ms"] = paste.gapMs;
    state.counters["paste_first_ms"] = paste.firstMs;
    state.counters["paste_loaded_ms"] = paste.loadedMs;
    state.counters["paste_key_ms"] = paste.keyMs;
    state.counters["open_gap_ms"] = open.gapMs;
    state.counters["open_first_ms"] = open.firstMs;
    state.counters["open_loaded_ms"] = open.loadedMs;
    state.counters["open_key_ms"] = open.keyMs;
    // The 390,000-character note opened in the page, and a key at its top
    // (within a frame, 16.7 ms; BM_KeystrokeInLongNote has the plain floor).
    state.counters["long_note_first_ms"] = longOpen.firstMs;
    state.counters["long_note_key_ms"] = longOpen.keyMs;
    state.counters["goal_gap_ms"] = 100;
    state.counters["goal_first_ms"] = 500;
    state.counters["goal_key_ms"] = 33.3;
}
BENCHMARK(BM_BigNoteStaysLive)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    // As the application's main() does: the paste's memory is the app's.
    vellora::configureAllocator();
    QGuiApplication application(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (const QByteArray arg(argv[i]); arg.startsWith("--measure-editor=")) {
            // "--measure-editor=paste", "=plain", "=view" or "=open", with ":<units>" for another size.
            const QList<QByteArray> parts = arg.mid(17).split(':');
            return measureInChild(QString::fromLatin1(parts[0]), parts.size() > 1 ? parts[1].toLongLong() : pasted);
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
