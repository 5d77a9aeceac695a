// New Note (Ctrl+N) that fails while a note is open in the application's
// window: its own banner on the page where it was asked, titled with what
// did not happen, beside a failed save's banner and never over another note.
#include "AppTestSupport.h"
#include "Artefacts.h"
#include "HeldLibrary.h"
#include "NoRoomForFiles.h"
#include "QmlTestSupport.h"
#include "RecordingLogSink.h"

#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Presenters/Window/NotesWindowView.h"
#include "VelloraProduct/Store/LocalNotesStore.h"

#include <QAccessible>
#include <QDir>
#include <QQuickItem>
#include <QTest>

using namespace vellora;
using namespace vellora::test;

namespace {

const QString fullDisk =
    QStringLiteral("Could not read or save local notes. Your existing library has been kept. Check free disk "
                   "space and file permissions, then retry.");
const QString held = QStringLiteral("Another program is using the local library. Try again when the library is free.");
const QString heldDraft =
    QStringLiteral("Another program is using the local library. Your edit is kept; try again when the library is free.");

struct OpenApplication {
    TestApplication app;
    std::unique_ptr<AppDelegate> delegate = app.launch();
    QQuickWindow* window = delegate->window();
    NotesModel& model = *delegate->model();

    OpenApplication() {
        auto* view = window->property("window").value<NotesWindowView*>();
        if (view && view->screen() == QLatin1String("onboarding")) view->finishOnboarding(false);
        window->requestActivate();
        EXPECT_TRUE(waitUntil([&] { return window->isActive(); }));
    }

    QQuickItem* item(const QString& name) const { return qobject_cast<QQuickItem*>(findByName(window, name)); }
    bool shown(const QString& name) const { return isShown(findByName(window, name)); }
    QString banner(const QString& action, const char* property) const {
        QQuickItem* found = item(QStringLiteral("editorBanner:") + action);
        return found && found->isVisible() ? found->property(property).toString() : QString();
    }
    void click(const QString& name) {
        QQuickItem* target = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            target = item(name);
            return target && target->isVisible() && target->isEnabled() && target->width() > 0;
        })) << name.toStdString();
        clickCentre(window, target);
    }
    // A note opened from its row in the sidebar's Recent group.
    void open(const QString& id) {
        click(QStringLiteral("recent:") + id);
        ASSERT_TRUE(waitUntil([&] { return model.selection() == id && shown(QStringLiteral("noteTitle")); }));
    }
    // A key in the open note's title, whose save then fails.
    void editTitle() {
        click(QStringLiteral("noteTitle"));
        QTest::keyClick(window, Qt::Key_X);
    }
    void savePictures(const QString& name) {
        for (const ArtefactAppearance& appearance : {artefactAppearances()[0], artefactAppearances()[1]}) {
            appearance.apply();
            runEventsFor(std::chrono::milliseconds(50));
            saveArtefact(window, QStringLiteral("app"), name, appearance);
        }
        artefactAppearances()[0].apply();
    }
};

// A full disk: the open note's save fails, then Ctrl+N fails with the same
// sentence; the second failure is told on its own, with Try Again.
TEST(NewNoteFailure, IsToldBesideTheOpenNotesFailedSave) {
    OpenApplication a;
    QTest::keyClick(a.window, Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return a.model.selection().has_value() && a.shown(QStringLiteral("noteTitle")); }));
    const QString id = *a.model.selection();
    {
        NoRoomForFiles full;
        a.editTitle();
        ASSERT_TRUE(waitUntil([&] { return a.shown(QStringLiteral("editorBanner:retry")); }, std::chrono::seconds(15)));
        EXPECT_EQ(a.banner(QStringLiteral("retry"), "message"), fullDisk);
        QTest::keyClick(a.window, Qt::Key_N, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] { return a.shown(QStringLiteral("editorBanner:retryNewNote")); }, std::chrono::seconds(15)))
            << "the failed New Note is not told";
    }
    EXPECT_EQ(a.banner(QStringLiteral("retryNewNote"), "title"), QStringLiteral("Couldn\u2019t create the note"));
    EXPECT_EQ(a.banner(QStringLiteral("retryNewNote"), "message"), fullDisk);
    EXPECT_TRUE(a.shown(QStringLiteral("editorBanner:retry"))) << "the note's own failure stays beside it";
    EXPECT_EQ(a.model.selection(), id) << "the note stays open";
    a.savePictures(QStringLiteral("new-note-failed-beside-save"));

    // Room again: Try Again makes the note and opens it.
    a.click(QStringLiteral("editorBannerButton:retryNewNote"));
    ASSERT_TRUE(waitUntil([&] { return a.model.selection() && *a.model.selection() != id; }));
    EXPECT_EQ(a.model.notes().size(), 2u);
}

// Another program holds the library: Ctrl+N on note A says so without
// claiming a kept edit; the banner is A's, never over note B, and it is
// gone once B's Retry Save has landed.
TEST(NewNoteFailure, StaysWithTheNoteItWasAskedOnAndGoesOnceTheLibraryTakesAWrite) {
    const auto made = [](const QString& title) {
        LocalNotesStore store(LocalNotesStore::directory(ServiceConfiguration::developmentBundleID));
        return store.create(notes::NoteInput(std::nullopt, title, QStringLiteral("body"), {}, false, std::nullopt),
                            QUuid::createUuid().toString());
    };
    const notes::Note noteA = made(QStringLiteral("Plan"));
    const notes::Note noteB = made(QStringLiteral("Shopping"));
    OpenApplication a;
    ASSERT_TRUE(waitUntil([&] { return a.model.notes().size() == 2; }));
    a.open(noteB.id);
    HeldLibrary other(a.model.localStore().directory());
    ASSERT_TRUE(other.hold());
    a.editTitle();
    ASSERT_TRUE(waitUntil([&] { return a.shown(QStringLiteral("editorBanner:retry")); }, std::chrono::seconds(15)));
    EXPECT_EQ(a.banner(QStringLiteral("retry"), "message"), heldDraft) << "a kept draft says the edit is kept";

    a.open(noteA.id);
    QTest::keyClick(a.window, Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return a.shown(QStringLiteral("editorBanner:retryNewNote")); }, std::chrono::seconds(15)));
    EXPECT_EQ(a.banner(QStringLiteral("retryNewNote"), "title"), QStringLiteral("Couldn\u2019t create the note"));
    EXPECT_EQ(a.banner(QStringLiteral("retryNewNote"), "message"), held) << "no edit was made, so none is said kept";
    a.savePictures(QStringLiteral("new-note-held"));

    a.open(noteB.id);
    runEventsFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(a.shown(QStringLiteral("editorBanner:retryNewNote"))) << "A's failure stands over B";
    EXPECT_TRUE(a.shown(QStringLiteral("editorBanner:retry")));
    other.release();
    a.click(QStringLiteral("editorBannerButton:retry"));
    ASSERT_TRUE(waitUntil([&] { return !a.shown(QStringLiteral("editorBanner:retry")); }));
    EXPECT_FALSE(a.shown(QStringLiteral("editorBanner:retryNewNote")));
    EXPECT_EQ(a.model.message(), QString()) << "the library took a write: the held sentence is no longer true";
    a.open(noteA.id);
    runEventsFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(a.shown(QStringLiteral("editorBanner:retryNewNote")));
}

// The library refused at the start (its file is not a file): the Notes page
// says it could not be loaded; New Note, by its button or Ctrl+N, makes
// nothing and says there, as a screen reader hears it, that no note can be
// made while the library cannot be opened.
TEST(NewNoteFailure, WhileTheLibraryCannotBeOpenedSaysThatNoNoteCanBeMade) {
    const QString library = LocalNotesStore::directory(ServiceConfiguration::developmentBundleID);
    ASSERT_TRUE(QDir().mkpath(library + QStringLiteral("/notes.sqlite3")));
    ScopedRecordingSink log;
    OpenApplication a;
    a.click(QStringLiteral("destination:notes"));
    ASSERT_TRUE(waitUntil([&] { return a.shown(QStringLiteral("emptyRefresh")); }, std::chrono::seconds(15)));
    QQuickItem* empty = a.item(QStringLiteral("libraryEmptyState"));
    EXPECT_EQ(empty->property("title").toString(), QStringLiteral("Notes could not be loaded"));
    const QString refused = empty->property("message").toString();
    const QString cannot = QStringLiteral("A new note cannot be made while the library cannot be opened. ");
    ASSERT_FALSE(refused.isEmpty());
    ASSERT_FALSE(refused.startsWith(cannot));
    // The sentence as a screen reader hears it: the empty state's status text.
    const auto heard = [&] {
        for (QQuickItem* child : empty->findChildren<QQuickItem*>()) {
            if (!isShown(child) || child->property("text").toString() != empty->property("message").toString()) continue;
            if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(child)) return face->text(QAccessible::Name);
        }
        return QString();
    };

    QTest::keyClick(a.window, Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return empty->property("message").toString().startsWith(cannot); }, std::chrono::seconds(15)))
        << "Ctrl+N says nothing: " << empty->property("message").toString().toStdString();
    EXPECT_EQ(empty->property("message").toString(), cannot + refused);
    EXPECT_EQ(heard(), cannot + refused);
    EXPECT_FALSE(a.model.selection().has_value()) << "no note was made";
    EXPECT_FALSE(a.shown(QStringLiteral("libraryBanner"))) << "the sentence is said once";
    a.savePictures(QStringLiteral("new-note-library-refused"));

    // The toolbar's New Note says the same, once.
    a.click(QStringLiteral("newNoteButton"));
    ASSERT_TRUE(waitUntil([&] { return !a.model.busy(); }, std::chrono::seconds(15)));
    runEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(empty->property("message").toString(), cannot + refused);
    EXPECT_TRUE(a.model.notes().empty());
    // Each refusal's log line names the system's reason, never a kind of 0.
    int told = 0;
    for (const QString& line : log.sink->texts(DiagnosticCategory::storage)) {
        if (!line.startsWith(QStringLiteral("Library request failed: "))) continue;
        ++told;
        EXPECT_TRUE(line.contains(QStringLiteral("(posix:21)"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral(":0)"))) << line.toStdString();
    }
    EXPECT_GE(told, 3) << "the load and both New Notes are logged";
}

} // namespace
