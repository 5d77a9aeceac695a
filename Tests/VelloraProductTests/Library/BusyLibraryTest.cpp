// The library on this computer while another program holds its write lock,
// and the saves and loads that run beside the window.
#include "LibraryTestSupport.h"

#include "VelloraProduct/Notes/NoteDraft.h"

#include <QTimer>
#include <sqlite3.h>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// A second connection to the library file that holds its write lock, as
// another process writing to it would.
class WriteLockHolder {
public:
    explicit WriteLockHolder(const QString& folder) {
        const QByteArray path = QFile::encodeName(folder + u"/notes.sqlite3"_s);
        if (sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            m_held = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~WriteLockHolder() {
        release();
        sqlite3_close_v2(m_db);
    }
    bool held() const { return m_held; }
    void release() {
        if (m_held) sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        m_held = false;
    }

private:
    sqlite3* m_db = nullptr;
    bool m_held = false;
};

// Counts the turns of the main thread's event loop.
class LoopTurns {
public:
    LoopTurns() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ++count; });
        m_timer.start(5);
    }
    int count = 0;

private:
    QTimer m_timer;
};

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
    notes::Note stored() const { return LocalNotesStore(libraryFolder()).list().front(); }
};

TEST_F(BusyLibraryTest, TypingIntoALockedLibraryKeepsTheWindowTurningAndTheDraftUntilRetrySave) {
    localModel();
    const notes::Note note = store(u"Plan"_s, u"body"_s);
    reload();
    openEditor(note);
    WriteLockHolder other(libraryFolder());
    ASSERT_TRUE(other.held());

    LoopTurns turns;
    type(u"abc"_s);
    EXPECT_EQ(titleText(), u"Planabc"_s);
    const int typed = turns.count;
    // The first key's save waits out the busy time-out beside the window.
    ASSERT_TRUE(waitUntil([&] { return saveFailed(); }, std::chrono::seconds(15)));
    EXPECT_GE(turns.count - typed, 10) << "the main thread kept turning while the save waited for the lock";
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
