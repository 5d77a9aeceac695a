// Where the notes model's notices show and when they go: each view asks
// whether a notice is of its place, and the model drops a notice of a place
// the user left unless its cause still stands.
#include "NotesTestSupport.h"

#include "VelloraProduct/Models/Notes/Notice.h"

#include <QSignalSpy>

namespace vellora {
namespace {

using namespace Qt::StringLiterals;

struct PlaceCase : test::NamedCase {
    NoticePlace notice;
    NoticePlace view;
    bool shows;
};

class NoticePlaces : public testing::TestWithParam<PlaceCase> {};

TEST_P(NoticePlaces, ShowOnlyWhereTheyBelong) { EXPECT_EQ(GetParam().notice.showsAt(GetParam().view), GetParam().shows); }

INSTANTIATE_TEST_SUITE_P(
    Table, NoticePlaces,
    testing::Values(
        PlaceCase{{"windowEverywhere"}, NoticePlace::window(), NoticePlace::settingsPane(u"3"_s), true},
        PlaceCase{{"noteOnItsNote"}, NoticePlace::note(u"a"_s), NoticePlace::note(u"a"_s), true},
        PlaceCase{{"noteNotOnAnother"}, NoticePlace::note(u"a"_s), NoticePlace::note(u"b"_s), false},
        PlaceCase{{"sectionNotOnTrash"}, NoticePlace::page(u"notes"_s), NoticePlace::page(u"trash"_s), false},
        PlaceCase{{"listsOnALabel"}, NoticePlace::page(NoticePlace::libraryLists), NoticePlace::page(u"label:Work"_s), true},
        PlaceCase{{"listsNotOnNewSession"}, NoticePlace::page(NoticePlace::libraryLists), NoticePlace::page(u"capture"_s), false},
        PlaceCase{
            {"libraryPagesOnNewSession"}, NoticePlace::page(NoticePlace::libraryPages), NoticePlace::page(u"capture"_s), true},
        PlaceCase{
            {"libraryPagesNotOnSessions"}, NoticePlace::page(NoticePlace::libraryPages), NoticePlace::page(u"sessions"_s), false},
        PlaceCase{{"libraryPagesNotOnANote"}, NoticePlace::page(NoticePlace::libraryPages), NoticePlace::note(u"a"_s), false},
        PlaceCase{{"paneNotOnAnotherPane"}, NoticePlace::settingsPane(u"0"_s), NoticePlace::settingsPane(u"6"_s), false}),
    test::caseName);

class NoticeLifetime : public test::NotesFixture {};

// A refusal told on the Notes list goes once the user opens New Session, and
// does not come back with the list; a standing one (the library unread)
// stays through the move, and a new notice in the same words is news.
TEST_F(NoticeLifetime, ANoticeGoesWithTheUsersMoveUnlessItsCauseStands) {
    NotesModel& notes = localModel();
    notes.navigation().setSection(u"notes"_s);
    QSignalSpy told(&notes, &NotesHost::noticeChanged);
    notes.setMessage(u"Enter a label name of 1\u2013200 characters."_s);
    ASSERT_TRUE(notes.notice());
    EXPECT_EQ(notes.notice()->place, NoticePlace::page(u"notes"_s));
    EXPECT_TRUE(notes.notice()->actions.isEmpty()) << "nothing on the list mends it";
    notes.setMessage(u"Enter a label name of 1\u2013200 characters."_s);
    EXPECT_EQ(told.size(), 2) << "the same words again are told again";

    notes.navigation().setSection(u"capture"_s);
    EXPECT_FALSE(notes.notice());
    notes.navigation().setSection(u"notes"_s);
    EXPECT_FALSE(notes.notice());
    EXPECT_EQ(notes.message(), u"Enter a label name of 1\u2013200 characters."_s) << "the model's message stays";

    Notice unread{{},
                  u"Another program is using the local library."_s,
                  Notice::Kind::failure,
                  NoticePlace::page(NoticePlace::libraryPages),
                  {NoticeAction::refresh},
                  true};
    notes.publish(unread);
    notes.navigation().setSection(u"settings"_s);
    notes.navigation().setSection(u"trash"_s);
    ASSERT_TRUE(notes.notice());
    EXPECT_EQ(*notes.notice(), unread);
    notes.setMessage(QString());
    EXPECT_FALSE(notes.notice()) << "its cause gone, it goes";
}

// Where the user is, as the notices' place: the open note, the pane asked
// for, else the page.
TEST_F(NoticeLifetime, HereIsTheNoteThePaneOrThePage) {
    NotesModel& notes = localModel();
    notes.navigation().setSection(u"trash"_s);
    EXPECT_EQ(notes.here(), NoticePlace::page(u"trash"_s));
    notes.navigation().setSelection(u"n1"_s);
    EXPECT_EQ(notes.here(), NoticePlace::note(u"n1"_s));
    notes.navigation().setSection(u"capture"_s);
    EXPECT_EQ(notes.here(), NoticePlace::page(u"capture"_s)) << "New Session is no note's page";
    notes.navigation().setSection(u"settings"_s);
    notes.navigation().setSettingsPane(SettingsPane::account);
    EXPECT_EQ(notes.here(), NoticePlace::settingsPane(settingsPaneID(SettingsPane::account)));
}

} // namespace
} // namespace vellora
