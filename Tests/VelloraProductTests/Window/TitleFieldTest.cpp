// The note title field in the real window: one line, typed like a form's
// field. A new note's "Untitled" gives way to what is typed, Tab moves on to
// the body, and a tab pasted into the title is stored as a space.
#include "WindowTestSupport.h"

#include "Artefacts.h"
#include "StoredNote.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

class TitleField : public LoadedWindowFixture {
protected:
    QString title() const { return item(u"noteTitle"_s)->property("text").toString(); }
    QString storedTitle(const QString& id) const { return storedNote(libraryFolder(), id).value(u"title"_s).toString(); }
    // The window over a local library on the Notes page, and a new note
    // from it open in the editor; empty when either does not come.
    QString newNote() {
        NotesModel& notes = localModel();
        notes.navigation().setSection(u"notes"_s);
        if (!load(notes)) {
            ADD_FAILURE() << "the window did not load";
            return {};
        }
        click(u"newNoteButton"_s);
        if (!waitUntil([&] { return shown(u"noteTitle"_s) && model->selection().has_value(); })) return {};
        settle();
        return *model->selection();
    }
};

TEST_F(TitleField, ANewNotesUntitledGivesWayToTheFirstWordsTyped) {
    const QString id = newNote();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(title(), u"Untitled"_s);
    click(u"noteTitle"_s);
    type(u"Markdown test"_s);
    EXPECT_EQ(title(), u"Markdown test"_s);
    ASSERT_TRUE(waitUntil([&] { return storedTitle(id) == u"Markdown test"_s; })) << storedTitle(id).toStdString();
    saveArtefactsLightAndDark(window, u"window"_s, u"title-typed"_s);

    // Only the first time: a later click places the caret as usual.
    click(u"noteBody"_s);
    click(u"noteTitle"_s);
    key(Qt::Key_End);
    type(u"s"_s);
    EXPECT_EQ(title(), u"Markdown tests"_s);
}

TEST_F(TitleField, TabMovesToTheBodyAndAPastedTabIsASpace) {
    const QString id = newNote();
    ASSERT_FALSE(id.isEmpty());
    click(u"noteTitle"_s);
    key(Qt::Key_A, Qt::ControlModifier);
    type(u"Plan"_s);
    key(Qt::Key_Tab);
    QQuickItem* body = item(u"noteBody"_s);
    ASSERT_TRUE(waitUntil([&] { return body->hasActiveFocus(); })) << "the keyboard moved on to the body";
    type(u"milk"_s);
    EXPECT_EQ(title(), u"Plan"_s) << "no tab was typed into the title";
    EXPECT_EQ(body->property("text").toString(), u"milk"_s);

    QGuiApplication::clipboard()->setText(u"for\tthe week"_s);
    click(u"noteTitle"_s);
    key(Qt::Key_End);
    type(u" "_s);
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(title(), u"Plan for the week"_s);
    ASSERT_TRUE(waitUntil([&] { return storedTitle(id) == u"Plan for the week"_s; })) << storedTitle(id).toStdString();
}

} // namespace
