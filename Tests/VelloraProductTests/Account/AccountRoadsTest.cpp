#include "VelloraProductTests/Window/WindowTestSupport.h"

#include "Artefacts.h"
#include "FakeAccountRoutes.h"
#include "QmlTestSupport.h"

#include "VelloraProduct/Presenters/Account/SignInFlow.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Presenters/Window/NotesWindowView.h"

#include <QJsonDocument>
#include <QQuickItem>
#include <QTest>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

const QString signInAgain = u"Sign in again to continue. Your draft is still here."_s;
const QString waitForTheRequest = u"Wait for the current note request to finish before signing out."_s;

// The real window over a confirmed cloud account with one note on the fake
// service; the user opens the note and types into its title.
class AccountRoads : public LoadedWindowFixture {
protected:
    QQuickWindow* openNote(const QString& title, QSize size = {1000, 640}) {
        noteID = cloudNotes.addNote(title, u"Body"_s).value(u"id"_s).toString();
        NotesModel& notes = confirmedModel();
        if (!load(notes, {}, size)) return nullptr;
        click(u"destination:notes"_s);
        if (!waitUntil([&] { return shown(u"noteRow:"_s + noteID); })) return nullptr;
        settleLayout(window);
        click(u"noteRow:"_s + noteID);
        if (!waitUntil([&] { return shown(u"noteTitle"_s); })) return nullptr;
        settleLayout(window);
        return window;
    }

    void typeIntoTitle(const QString& text) {
        QQuickItem* title = item(u"noteTitle"_s);
        if (!title->hasActiveFocus()) {
            clickCentre(window, title);
            ASSERT_TRUE(waitUntil([&] { return title->hasActiveFocus(); }));
            key(Qt::Key_End);
        }
        type(text);
    }

    // Opens the sign-in sheet from the named control and waits for its
    // e-mail field to take the keyboard.
    void openSignInFrom(const QString& control) {
        click(control);
        ASSERT_TRUE(waitUntil([&] { return view->showingSignIn() && shown(u"emailField"_s); }));
        settleLayout(window);
        ASSERT_TRUE(waitUntil([&] { return item(u"emailField"_s)->hasActiveFocus(); }));
    }

    // Chooses Sign Out in the account menu.
    void chooseSignOut() {
        click(u"accountRow"_s);
        ASSERT_TRUE(waitUntil([&] { return shown(u"accountItem:signOut"_s); }));
        settleLayout(window);
        click(u"accountItem:signOut"_s);
    }

    // Ada signs in from the focused e-mail field with the code the service
    // sent her.
    void signInByCode() {
        type(u"ada@example.com"_s);
        key(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return shown(u"codeField"_s) && item(u"codeInput"_s)->hasActiveFocus(); }));
        type(u"123456"_s);
        key(Qt::Key_Return);
    }

    void type(const QString& text) {
        for (QChar c : text) QTest::keyClick(window, char(c.toLatin1()));
        QCoreApplication::processEvents();
    }

    QString text(const QString& name) const {
        QObject* found = findByName(window, name);
        return found ? found->property("text").toString() : QString();
    }

    std::string updatePath() const { return "/api/v1/notes/" + noteID.toStdString(); }
    std::size_t updates() const { return requestsTo("PATCH", "notes/" + noteID.toStdString()).size(); }

    // The note as the service answers an update of its title, `delay` late.
    FakeService::Response slowUpdate(const QString& title, std::chrono::milliseconds delay) const {
        QJsonObject note = *cloudNotes.note(noteID);
        note.insert(u"title"_s, title);
        note.insert(u"revision"_s, note.value(u"revision"_s).toInt() + 1);
        FakeService::Response answer =
            FakeService::Response::json(200, QJsonDocument(note).toJson(QJsonDocument::Compact).toStdString());
        answer.delay = delay;
        return answer;
    }

    QString noteID;
};

TEST_F(AccountRoads, AKeystrokeAfterARefusedSaveKeepsTheSignInNoticeUntilTheUserSignsInAgain) {
    account::HandshakeRecord handshake;
    account::installSignInRoutes(service, handshake, R"({"methods":["email"],"native":{"codeChallengeMethods":["S256"]}})",
                                 service.baseUrl().toString().toStdString());
    ASSERT_NE(openNote(u"Plan"_s), nullptr);
    service.respondOnce("PATCH", updatePath(), FakeNotesRoutes::error(401, "unauthorized", "Sign in."));
    typeIntoTitle(u"!"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"editorBanner:signIn"_s); })) << "the refused save asks for the sign-in";
    EXPECT_EQ(updates(), 1u);

    // The next keystroke: the notice stays, and no Save Now that would send nothing.
    typeIntoTitle(u"?"_s);
    settleLayout(window);
    EXPECT_TRUE(shown(u"editorBanner:signIn"_s));
    EXPECT_EQ(findByName(window, u"editorBanner:signIn"_s)->property("message").toString(), signInAgain);
    EXPECT_EQ(text(u"saveState"_s), u"Not saved"_s);
    EXPECT_FALSE(shown(u"saveNow"_s));
    test::runEventsFor(std::chrono::milliseconds(1200));
    EXPECT_EQ(updates(), 1u) << "nothing is sent while the account is refused";
    EXPECT_EQ(text(u"noteTitle"_s), u"Plan!?"_s);
    EXPECT_TRUE(shown(u"editorBanner:signIn"_s)) << "still there once the pause for a save has passed";

    // Its button opens the sign-in sheet; the same account signs in by code.
    ASSERT_NO_FATAL_FAILURE(openSignInFrom(u"editorBannerButton:signIn"_s));
    ASSERT_NO_FATAL_FAILURE(signInByCode());
    ASSERT_TRUE(waitUntil([&] { return !view->showingSignIn() && !model->needsSignIn() && !model->busy(); }));

    // The draft is intact, and Save Now now sends it.
    ASSERT_TRUE(waitUntil([&] { return shown(u"saveNow"_s); }));
    EXPECT_FALSE(shown(u"editorBanner:signIn"_s));
    EXPECT_EQ(text(u"noteTitle"_s), u"Plan!?"_s);
    click(u"saveNow"_s);
    ASSERT_TRUE(waitUntil([&] { return text(u"saveState"_s).startsWith(u"Saved"_s); }));
    EXPECT_EQ(updates(), 2u);
    EXPECT_EQ(cloudNotes.note(noteID)->value(u"title"_s).toString(), u"Plan!?"_s);
}

// The sign-in answers the refused save: the note no longer says it could
// not be saved for want of one, and its edit is saved from Save Now.
TEST_F(AccountRoads, SigningInAgainTakesBackTheRefusedSavesNotice) {
    account::HandshakeRecord handshake;
    account::installSignInRoutes(service, handshake, R"({"methods":["email"],"native":{"codeChallengeMethods":["S256"]}})",
                                 service.baseUrl().toString().toStdString());
    ASSERT_NE(openNote(u"Plan"_s), nullptr);
    service.respondOnce("PATCH", updatePath(), FakeNotesRoutes::error(401, "unauthorized", "Sign in."));
    typeIntoTitle(u"!"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"editorBanner:signIn"_s); }));
    click(u"editorBannerButton:signIn"_s);
    ASSERT_TRUE(waitUntil([&] { return view->showingSignIn() && shown(u"emailField"_s); }));
    settleLayout(window);
    ASSERT_TRUE(waitUntil([&] { return item(u"emailField"_s)->hasActiveFocus(); }));
    ASSERT_NO_FATAL_FAILURE(signInByCode());
    ASSERT_TRUE(waitUntil([&] { return !view->showingSignIn() && !model->needsSignIn() && !model->busy(); }));
    ASSERT_TRUE(waitUntil([&] { return shown(u"noteTitle"_s); }));
    settleLayout(window);
    EXPECT_FALSE(shown(u"editorBanner:signIn"_s));
    EXPECT_FALSE(shown(u"editorBanner:retry"_s)) << "the note still says it needs the sign-in just made";
    EXPECT_TRUE(shown(u"saveNow"_s));
    saveArtefactsLightAndDark(window, u"account"_s, u"signed-in-again-draft"_s);
    click(u"saveNow"_s);
    ASSERT_TRUE(waitUntil([&] { return text(u"saveState"_s).startsWith(u"Saved"_s); }));
    EXPECT_EQ(cloudNotes.note(noteID)->value(u"title"_s).toString(), u"Plan!"_s);
}

TEST_F(AccountRoads, SignOutDuringASlowSaveSaysWhyInTheAccountMenuAtOnce) {
    ASSERT_NE(openNote(u"Plan"_s), nullptr);
    service.respondOnce("PATCH", updatePath(), slowUpdate(u"Plan!"_s, std::chrono::milliseconds(2500)));
    typeIntoTitle(u"!"_s);
    ASSERT_TRUE(waitUntil([&] { return updates() == 1u; })) << "the save is on its way";

    ASSERT_NO_FATAL_FAILURE(chooseSignOut());
    QCoreApplication::processEvents();
    settleLayout(window);
    EXPECT_TRUE(view->accountMenuOpen()) << "the menu stays to say why";
    EXPECT_TRUE(shown(u"signOutRefusal"_s));
    EXPECT_EQ(text(u"signOutRefusal"_s), waitForTheRequest);
    EXPECT_TRUE(model->session().has_value());
    EXPECT_EQ(model->message(), QString()) << "nothing is left for another page to show later";

    // Closed, the menu forgets it; once the save is done Sign Out goes on.
    key(Qt::Key_Escape);
    ASSERT_FALSE(view->accountMenuOpen());
    ASSERT_TRUE(waitUntil([&] { return text(u"saveState"_s).startsWith(u"Saved"_s); }, std::chrono::seconds(8)));
    click(u"accountRow"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"accountItem:signOut"_s); }));
    EXPECT_FALSE(shown(u"signOutRefusal"_s));
    settleLayout(window);
    click(u"accountItem:signOut"_s);
    ASSERT_TRUE(waitUntil([&] { return !model->session(); }));
    EXPECT_EQ(model->message(), QString());
}

// The sign-in card reads the sign-in methods once each time it shows: at
// the landing of a signed-out window, never again for the sign-in itself,
// and once more when signing out brings the landing back.
TEST_F(AccountRoads, TheSignInMethodsAreReadOnceEachTimeTheSignInCardShows) {
    account::HandshakeRecord handshake;
    account::installSignInRoutes(service, handshake, R"({"methods":["email"],"native":{"codeChallengeMethods":["S256"]}})",
                                 service.baseUrl().toString().toStdString());
    const auto reads = [&] { return requestsTo("GET", "auth/capabilities").size(); };
    const auto landing = [&] {
        return waitUntil([&] { return shown(u"emailField"_s) && item(u"emailField"_s)->hasActiveFocus(); });
    };
    ASSERT_NE(load(cloudModel(std::nullopt)), nullptr);
    ASSERT_TRUE(landing());
    test::runEventsFor(std::chrono::milliseconds(500));
    EXPECT_EQ(reads(), 1u) << "the landing";

    ASSERT_NO_FATAL_FAILURE(signInByCode());
    ASSERT_TRUE(waitUntil([&] { return model->sessionConfirmed() && shown(u"accountRow"_s) && !model->busy(); }));
    test::runEventsFor(std::chrono::milliseconds(500));
    EXPECT_EQ(reads(), 1u) << "signing in";

    settleLayout(window);
    ASSERT_NO_FATAL_FAILURE(chooseSignOut());
    ASSERT_TRUE(waitUntil([&] { return !model->session(); }));
    ASSERT_TRUE(landing());
    test::runEventsFor(std::chrono::milliseconds(500));
    EXPECT_EQ(reads(), 2u) << "signing out";
}

// The first sign-in from the library on this computer: the sheet reads the
// methods, and the cloud library it lands in does not read them again.
TEST_F(AccountRoads, TheFirstSignInFromTheLocalLibraryReadsTheMethodsOnce) {
    account::HandshakeRecord handshake;
    account::installSignInRoutes(service, handshake, R"({"methods":["email"],"native":{"codeChallengeMethods":["S256"]}})",
                                 service.baseUrl().toString().toStdString());
    const auto reads = [&] { return requestsTo("GET", "auth/capabilities").size(); };
    ASSERT_NE(load(localModel()), nullptr);
    ASSERT_NO_FATAL_FAILURE(openSignInFrom(u"accountRow"_s));
    ASSERT_NO_FATAL_FAILURE(signInByCode());
    ASSERT_TRUE(
        waitUntil([&] { return !model->isLocal() && model->sessionConfirmed() && shown(u"accountRow"_s) && !model->busy(); }));
    test::runEventsFor(std::chrono::milliseconds(800));
    EXPECT_EQ(reads(), 1u);
}

TEST_F(AccountRoads, TheRowsHelpDoesNotCoverTheOpenMenu) {
    NotesModel& notes = confirmedModel();
    ASSERT_NE(load(notes), nullptr);
    QQuickItem* row = item(u"accountRow"_s);
    QObject* help = findByName(window, u"accountRowHelp"_s);
    ASSERT_NE(help, nullptr);
    QTest::mouseMove(window, row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return help->property("opened").toBool(); })) << "the closed row has its help";

    click(u"accountRow"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"accountItem:signOut"_s); }));
    test::runEventsFor(std::chrono::milliseconds(1000));
    EXPECT_FALSE(help->property("visible").toBool()) << "the pointer still rests on the row, the menu is open";
}

class AccountRoadArtefacts : public AccountRoads, public testing::WithParamInterface<ArtefactAppearance> {
protected:
    void save(const QString& name) { saveArtefact(window, u"account"_s, name, GetParam()); }
};

TEST_P(AccountRoadArtefacts, TheSignInNoticeAndTheSignOutRefusalRenderForAPerson) {
    GetParam().apply();
    ASSERT_NE(openNote(u"Plan"_s), nullptr);
    service.respondOnce("PATCH", updatePath(), FakeNotesRoutes::error(401, "unauthorized", "Sign in."));
    typeIntoTitle(u"!"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"editorBanner:signIn"_s); }));
    typeIntoTitle(u"?"_s);
    save(u"editor-sign-in-needed"_s);
    closeWindow();

    ASSERT_NE(openNote(u"Notes"_s), nullptr);
    service.respondOnce("PATCH", updatePath(), slowUpdate(u"Notes!"_s, std::chrono::milliseconds(3000)));
    typeIntoTitle(u"!"_s);
    ASSERT_TRUE(waitUntil([&] { return updates() == 1u; }));
    QQuickItem* row = item(u"accountRow"_s);
    QTest::mouseMove(window, row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    ASSERT_NO_FATAL_FAILURE(chooseSignOut());
    ASSERT_TRUE(waitUntil([&] { return shown(u"signOutRefusal"_s); }));
    // The row's help shows only while the pointer rests on the closed row;
    // the menu stays open on its refusal, so the picture has no help in it.
    settle();
    EXPECT_TRUE(row->property("open").toBool()) << "the refusal closed the menu";
    EXPECT_FALSE(findByName(window, u"accountRowHelp"_s)->property("visible").toBool());
    save(u"menu-sign-out-refused"_s);
    // The save ends before the model goes.
    EXPECT_TRUE(waitUntil([&] { return text(u"saveState"_s).startsWith(u"Saved"_s); }, std::chrono::seconds(8)));
}

INSTANTIATE_TEST_SUITE_P(Appearances, AccountRoadArtefacts, testing::ValuesIn(artefactAppearances()),
                         vellora::test::appearanceName);

} // namespace
