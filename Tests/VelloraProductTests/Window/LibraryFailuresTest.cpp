// A cloud library the service fails to give, in the real window: the Notes
// page says it could not load it and offers Refresh instead of telling an
// empty library, a failed refresh keeps what the page and the sidebar showed,
// and either way the user reads the app's sentence, not the service's.
#include "WindowTestSupport.h"

#include "Artefacts.h"
#include "QmlTestSupport.h"

#include <QQuickItem>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

const QString serviceFailed = u"Notes could not finish the request because of a problem on the service. Try again in a moment."_s;

class LibraryFailures : public LoadedWindowFixture {
protected:
    void SetUp() override {
        LoadedWindowFixture::SetUp();
        noteID = cloudNotes.addNote(u"Plan"_s, u"Body"_s, {u"Work"_s}).value(u"id"_s).toString();
    }

    void failNextListing() {
        service.respondOnce("GET", "/api/v1/notes", FakeNotesRoutes::error(500, "internal", "Internal error"));
    }

    QString textOf(const QString& name, const char* property = "text") const {
        QObject* found = findByName(window, name);
        return found ? found->property(property).toString() : QString();
    }

    // What the page and the sidebar show of the library.
    bool showsTheLibrary() const {
        return shown(u"noteRow:"_s + noteID) && shown(u"recent:"_s + noteID) && shown(u"label:Work"_s);
    }

    // The window over `notes` on the Notes page, once its empty state says
    // the first load failed and offers Refresh.
    void loadTheUnloadedLibrary(NotesModel& notes) {
        notes.navigation().setSection(u"notes"_s);
        ASSERT_NE(load(notes), nullptr);
        ASSERT_TRUE(waitUntil([&] { return shown(u"emptyRefresh"_s); })) << textOf(u"libraryEmptyState"_s, "title").toStdString();
        settleLayout(window);
        EXPECT_EQ(textOf(u"libraryEmptyState"_s, "title"), u"Notes could not be loaded"_s);
    }

    QString noteID;
};

TEST_F(LibraryFailures, AFailedFirstLoadSaysSoWithRefreshAndNeverAnEmptyLibrary) {
    failNextListing();
    NotesModel& notes = cloudModel();
    ASSERT_NO_FATAL_FAILURE(loadTheUnloadedLibrary(notes));
    EXPECT_EQ(textOf(u"libraryEmptyState"_s, "message"), serviceFailed);
    EXPECT_FALSE(shown(u"emptyNewNote"_s)) << "nothing says the library is empty";
    EXPECT_FALSE(shown(u"emptyNewSession"_s));
    EXPECT_FALSE(shown(u"libraryBanner"_s)) << "the sentence is said once";
    saveArtefactsInEveryAppearance(window, u"library"_s, u"could-not-load"_s);

    // The service is back: Refresh lists the library, on the page and in the sidebar.
    click(u"emptyRefresh"_s);
    ASSERT_TRUE(waitUntil([&] { return showsTheLibrary(); }));
    EXPECT_FALSE(shown(u"libraryEmpty"_s));
    EXPECT_EQ(notes.message(), QString());
}

// A read whose connection drops changed nothing: it says Notes could not be
// reached, not that changes were left unconfirmed.
TEST_F(LibraryFailures, AFirstLoadWhoseConnectionDropsSaysNotesCouldNotBeReached) {
    FakeService::Response dropped = FakeService::Response::json(200, R"({"data":[],"hasMore":false,"padding":"0123456789"})");
    dropped.truncate = true;
    service.respondOnce("GET", "/api/v1/notes", dropped);
    NotesModel& notes = cloudModel();
    ASSERT_NO_FATAL_FAILURE(loadTheUnloadedLibrary(notes));
    EXPECT_EQ(textOf(u"libraryEmptyState"_s, "message"), u"Cannot reach Notes. Check your connection, then choose Refresh."_s);
    saveArtefactsInEveryAppearance(window, u"library"_s, u"could-not-reach"_s);
    click(u"emptyRefresh"_s);
    ASSERT_TRUE(waitUntil([&] { return showsTheLibrary(); }));
}

// The same dropped first load while the window opens on New Session: the
// sentence that asks for Refresh is the Notes page's, where Refresh is, and
// New Session, which has none, does not say it.
TEST_F(LibraryFailures, AFirstLoadThatFailsBehindNewSessionIsToldOnTheNotesPageOnly) {
    FakeService::Response dropped = FakeService::Response::json(200, R"({"data":[],"hasMore":false,"padding":"0123456789"})");
    dropped.truncate = true;
    service.respondOnce("GET", "/api/v1/notes", dropped);
    NotesModel& notes = cloudModel();
    notes.navigation().setSection(u"capture"_s);
    ASSERT_NE(load(notes), nullptr);
    ASSERT_TRUE(waitUntil([&] { return shown(u"capturePage"_s) && !notes.message().isEmpty() && !notes.loading(); }));
    settleLayout(window);
    EXPECT_FALSE(shown(u"notice.message"_s)) << "New Session asks for a Refresh it does not have";
    saveArtefactsLightAndDark(window, u"library"_s, u"could-not-reach-new-session"_s);

    click(u"destination:notes"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"emptyRefresh"_s); }));
    EXPECT_EQ(textOf(u"libraryEmptyState"_s, "message"), u"Cannot reach Notes. Check your connection, then choose Refresh."_s);
    click(u"emptyRefresh"_s);
    ASSERT_TRUE(waitUntil([&] { return showsTheLibrary(); }));
    click(u"destination:capture"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"capturePage"_s); }));
    settle();
    EXPECT_FALSE(shown(u"notice.message"_s));
}

TEST_F(LibraryFailures, AFailedRefreshKeepsWhatWasShownAndSaysTheAppsSentence) {
    NotesModel& notes = confirmedModel();
    notes.navigation().setSection(u"notes"_s);
    ASSERT_NE(load(notes), nullptr);
    ASSERT_TRUE(waitUntil([&] { return showsTheLibrary(); }));

    failNextListing();
    click(u"filterButton"_s);
    ASSERT_TRUE(waitUntil([&] { return findByName(window, u"filterMenu"_s)->property("opened").toBool(); }));
    click(u"filterRefresh"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"libraryBanner"_s); }));
    settleLayout(window);
    EXPECT_EQ(textOf(u"libraryBanner"_s, "message"), serviceFailed);
    EXPECT_TRUE(showsTheLibrary()) << "the list, its label and its recent note stay";
    EXPECT_FALSE(shown(u"libraryEmpty"_s));
}

} // namespace
