// The library on this computer while another program holds its write lock,
// and the saves and loads that run beside the window.
#include "LibraryTestSupport.h"
#include "HeldLibrary.h"

#include "VelloraProduct/Models/Notes/NoteDraft.h"

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

class BusyLibraryTest : public PageFixture {
protected:
    void openEditor(const notes::Note& note) {
        model->select(note);
        ASSERT_NE(load(u"EditorPage"_s), nullptr);
        settle();
        QQuickItem* title = item(u"noteTitle"_s);
        ASSERT_NE(title, nullptr);
        title->forceActiveFocus();
        title->setProperty("cursorPosition", title->property("length"));
    }
    QString titleText() const { return item(u"noteTitle"_s)->property("text").toString(); }
    QString saveState() const { return item(u"saveState"_s)->property("text").toString(); }
    bool saveFailed() const {
        return model->currentDraft() && model->currentDraft()->status.startsWith(draft_status::notSavedPrefix);
    }
    notes::Note stored() const { return LocalNotesStore(libraryFolder()).list().front().toNote(); }
};

TEST_F(BusyLibraryTest, TypingIntoALockedLibraryKeepsTheWindowTurningAndTheDraftUntilRetrySave) {
    localModel();
    const notes::Note note = store(u"Plan"_s, u"body"_s);
    reload();
    openEditor(note);
    HeldLibrary other(libraryFolder());
    ASSERT_TRUE(other.hold());

    type(u"abc"_s);
    EXPECT_EQ(titleText(), u"Planabc"_s);
    const int typed = other.turns();
    // The first key's save waits out the busy time-out beside the window.
    ASSERT_TRUE(waitUntil([&] { return saveFailed(); }, std::chrono::seconds(15)));
    EXPECT_GE(other.turns() - typed, 10) << "the main thread kept turning while the save waited for the lock";
    settle();
    EXPECT_EQ(saveState(), u"Not saved"_s);
    ASSERT_TRUE(shown(u"editorBannerButton:retry"_s));
    EXPECT_EQ(model->currentDraft()->title, u"Planabc"_s);
    EXPECT_TRUE(model->hasUnsavedDrafts());

    // Keys after the failure go into the draft; the failure stays shown.
    type(u"d"_s);
    settle();
    EXPECT_EQ(titleText(), u"Planabcd"_s);
    EXPECT_EQ(model->currentDraft()->title, u"Planabcd"_s);
    EXPECT_TRUE(saveFailed());
    EXPECT_EQ(saveState(), u"Not saved"_s);

    other.release();
    click(u"editorBannerButton:retry"_s);
    ASSERT_TRUE(waitUntil([&] { return !model->currentDraft()->dirty(); }));
    EXPECT_EQ(model->currentDraft()->status, draft_status::saved);
    EXPECT_EQ(stored().title, u"Planabcd"_s);
    EXPECT_EQ(stored().revision, note.revision + 1) << "the held keys land in one save";
    EXPECT_EQ(model->notes().front().title, u"Planabcd"_s);
    settle();
    EXPECT_TRUE(saveState().startsWith(u"Saved"_s)) << saveState().toStdString();
    EXPECT_EQ(titleText(), u"Planabcd"_s);
}

// Saves of one note run one after another, each on the revision the one
// before made: a burst of keys never meets its own earlier save as a conflict.
TEST_F(BusyLibraryTest, ABurstOfKeysLandsInOrderWithoutAConflict) {
    localModel();
    const notes::Note note = store(u"Plan"_s, u"body"_s);
    reload();
    openEditor(note);
    type(u" for the week"_s);
    ASSERT_TRUE(waitUntil([&] { return !model->currentDraft()->dirty(); }));
    EXPECT_FALSE(model->conflictID());
    EXPECT_EQ(model->currentDraft()->status, draft_status::saved);
    EXPECT_EQ(stored().title, u"Plan for the week"_s);
    EXPECT_EQ(model->notes().front().revision, stored().revision);
    EXPECT_EQ(model->currentDraft()->base.revision, stored().revision);
    EXPECT_EQ(titleText(), u"Plan for the week"_s);
}

// The library's load runs beside the window: the list shows its loading
// state until the notes land.
TEST_F(BusyLibraryTest, TheLoadShowsLoadingUntilTheNotesLand) {
    localModel();
    store(u"Plan"_s, u"body"_s);
    bool done = false;
    [](NotesModel& notes, bool& finished) -> QCoro::Task<> {
        co_await notes.refresh();
        finished = true;
    }(*model, done);
    EXPECT_FALSE(done);
    EXPECT_TRUE(model->loading());
    EXPECT_EQ(model->libraryEmptyState().kind, LibraryEmptyState::Kind::loading);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(model->loading());
    ASSERT_EQ(model->notes().size(), 1u);
    EXPECT_EQ(model->notes().front().title, u"Plan"_s);
}

} // namespace
