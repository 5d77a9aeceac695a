// Text contrast as drawn: the main views rendered offscreen in each of the
// four appearances, every text on screen measured from its pixels against
// the background behind it.
#include "WindowTestSupport.h"

#include "Artefacts.h"
#include "DrawnPixels.h"

#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Models/Notes/SettingsPane.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Presenters/Window/NotesWindowView.h"
#include "VelloraProduct/Presenters/Window/WindowMode.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <functional>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// Creation and update share one timestamp, and the body is the same for all notes; callers vary
// just what a list row needs to differ in.
notes::Note note(const QString& id, const QString& title, const QString& updatedAt, QStringList labels = {}) {
    notes::Note n;
    n.id = id;
    n.title = title;
    n.bodyMarkdown = u"Milk, eggs and bread for the weekend."_s;
    n.updatedAt = updatedAt;
    n.createdAt = updatedAt;
    n.labels = std::move(labels);
    return n;
}

// One view to measure. An empty function skips its step, an empty fixture function means a default
// NotesWindowFixture, and a null ready means no wait. The name also labels the failure trace and
// the saved image, so it should stay unique within the table.
struct Screen {
    const char* name;
    std::function<void(NotesModel&)> before; // before the window loads
    std::function<NotesWindowFixture()> fixture;
    std::function<void(NotesModel&)> after; // once it is shown
    QSize size{1000, 640};
    // What the screen shows once its asynchronous readings have arrived.
    const char* ready = nullptr;
};

// WithParamInterface is mixed in rather than TestWithParam, because LoadedWindowFixture already
// brings the test base class and a second one would make it ambiguous.
class TextContrast : public LoadedWindowFixture, public testing::WithParamInterface<ArtefactAppearance> {
protected:
    // Takes one screen from a new model to a closed window, so several can run in one test. It
    // returns void because the ASSERT macros leave the function with a plain return.
    void measure(const Screen& screen) {
        SCOPED_TRACE(screen.name);
        NotesModel& notes = localModel();
        if (screen.before) screen.before(notes);
        ASSERT_NE(load(notes, screen.fixture ? screen.fixture() : NotesWindowFixture{}, screen.size), nullptr);
        if (screen.after) screen.after(notes);
        // Rendering before this object is shown would measure a view that is still filling in.
        if (screen.ready) {
            ASSERT_TRUE(waitUntil([&] { return shown(QString::fromUtf8(screen.ready)); })) << screen.ready;
        }
        // The conversion gives the measurement one known layout, 32 bits per pixel with opaque
        // alpha, whatever format the renderer delivers.
        const QImage image = renderedWindow(window).convertToFormat(QImage::Format_RGB32);
        saveArtefact(image, u"contrast"_s, QString::fromLatin1(screen.name), GetParam());

        // The count guards against an empty pass: a blank view has no unreadable text, but it also
        // falls short of three.
        EXPECT_GE(expectReadableTexts(window, image, std::string(GetParam().name) + " · " + screen.name), 3)
            << "the view shows texts";
        // The window goes before the model it displays, and the next screen then asks localModel()
        // for its own.
        closeWindow();
        model.reset();
    }
};

// Hands rows directly to the model without writing to the store. The third note has neither title
// nor labels, so the list also draws a row for an untitled note. The label counts match the notes:
// one each.
void fillLibrary(NotesModel& notes) {
    notes.setNotes({note(u"n1"_s, u"Groceries"_s, u"2026-03-04T09:15:30Z"_s, {u"Home"_s}),
                    note(u"n2"_s, u"Standup notes"_s, u"2026-03-05T09:15:30Z"_s, {u"Work"_s}),
                    note(u"n3"_s, QString(), u"2026-03-03T09:15:30Z"_s),
                    note(u"n4"_s, u"Trip to Lisbon"_s, u"2026-03-02T09:15:30Z"_s, {u"Travel"_s})});
    notes.setLabels({{u"Home"_s, 1}, {u"Work"_s, 1}, {u"Travel"_s, 1}});
}

// The pane is captured by value because the returned function runs long after this call has ended;
// a reference would dangle.
std::function<void(NotesModel&)> settings(SettingsPane pane) {
    return [pane](NotesModel& notes) {
        notes.navigation().setSection(u"settings"_s);
        notes.navigation().setSettingsPane(pane);
    };
}

TEST_P(TextContrast, EveryTextMeetsTheContrastRule) {
    // The appearance is set before any window loads, so every screen below is built and drawn in
    // it.
    GetParam().apply();
    // The table lives inside the test because one of its steps captures this to query the window.
    const Screen screens[] = {
        {"capture",
         [](NotesModel& n) { n.navigation().setSection(u"capture"_s); },
         {},
         {},
         {1000, 640},
         "speechModelSetupBanner"},
        {"notes-list", [](NotesModel& n) { n.navigation().setSection(u"notes"_s); }, {}, [](NotesModel& n) { fillLibrary(n); }},
        {"note",
         [](NotesModel& n) { n.navigation().setSection(u"notes"_s); },
         {},
         [](NotesModel& n) {
             // Unlike the list screen, this one goes through the real store. The store is written
             // beside the model, so the refresh comes before select, and the record that create
             // returned is the one selected.
             const notes::Note stored =
                 n.localStore().create(notes::NoteInput(std::nullopt, u"Groceries"_s, u"Milk, eggs and bread for the weekend."_s,
                                                        QStringList{u"Home"_s}, false, std::nullopt),
                                       QUuid::createUuid().toString());
             runTask(n.refresh());
             n.select(stored);
         }},
        {"settings-general", settings(SettingsPane::general), {}, {}},
        {"settings-audio", settings(SettingsPane::audio), {}, {}},
        {"settings-models", settings(SettingsPane::models), {}, {}},
        // The pane reads the saved instructions once it shows; Retry stands until they are read.
        {"settings-instructions",
         settings(SettingsPane::instructions),
         {},
         [this](NotesModel&) { ASSERT_TRUE(waitUntil([&] { return item(u"retry"_s) != nullptr && !shown(u"retry"_s); })); }},
        {"settings-account", settings(SettingsPane::account), {}, {}},
        {"compact-record",
         [](NotesModel& n) { n.navigation().setWindowLayout(WindowLayout::compactFor(CaptureKind::record)); },
         [] {
             // Canned capture values let the compact window show a running recording with a timer,
             // levels and transcript text, with no recording started by the test.
             NotesWindowFixture f;
             f.record = NotesWindowFixture::Record{VoiceCaptureModel::Phase::capturing,
                                                   u"03:07"_s,
                                                   u"Recording"_s,
                                                   {0.2, 0.5, 0.3},
                                                   {},
                                                   u"remember the milk"_s,
                                                   true};
             return f;
         },
         {},
         WindowGeometry::compactSize(CaptureKind::record).toSize()},
        {"compact-talk",
         [](NotesModel& n) { n.navigation().setWindowLayout(WindowLayout::compactFor(CaptureKind::talk)); },
         [] {
             NotesWindowFixture f;
             // The talk part is optional and starts empty, so it must be created before its fields
             // are assigned through the arrow.
             f.talk.emplace();
             f.talk->phase = CloudTalkModel::Phase::live;
             f.talk->timer = u"01:02"_s;
             f.talk->status = u"Listening"_s;
             f.talk->level = 0.4;
             return f;
         },
         {},
         WindowGeometry::compactSize(CaptureKind::talk).toSize()},
    };
    // All screens share one test per appearance; the trace set in measure tells which of them
    // failed.
    for (const Screen& screen : screens) measure(screen);
}

INSTANTIATE_TEST_SUITE_P(Appearances, TextContrast, testing::ValuesIn(artefactAppearances()), vellora::test::appearanceName);

} // namespace
