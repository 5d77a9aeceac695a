/*
 * Drives the Settings page in a loaded window with clicks and keys, and checks what it shows, what
 * it stores and what it tells the model. A test first prepares stored settings, the fake account
 * service or the platform, then makes the model, then opens the page on a pane; the window reads
 * that state as it loads, so the order matters. Service answers arrive later, so the tests wait
 * for a condition before they look. The model keeps its own message while the page decides which
 * pane shows it as a banner, and several tests check the two apart. Many tests also save pictures
 * of the window.
 */
#include "OnboardingTestSupport.h"

#include "VelloraProduct/Presenters/Settings/SettingsPageView.h"
#include "VelloraProduct/qml/Design/VLAppearance.h"
#include "VelloraProduct/Models/Notes/MenuBarItemPreference.h"
#include "VelloraProduct/qml/Design/DesignEnums.h"
#include "ScriptedPlatform.h"

#include <QAccessible>
#include <QSignalSpy>
#include <functional>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// Adds to the window fixture the steps these tests share: opening Settings on a pane, signing in,
// typing, and leaving Settings again.
class SettingsPage : public WindowFixture {
protected:
    // The appearance belongs to the whole process, so a test that ends in dark would pass it on to
    // the next one. It is put back before the window fixture is taken down.
    void TearDown() override {
        artefactAppearances().front().apply();
        WindowFixture::TearDown();
    }

    // The suffix brings its own leading dot, as in ".appearance".
    QString key(const char* suffix) const { return configuration->bundleID() + QString::fromLatin1(suffix); }

    // The guide is marked complete and the pane and section are chosen before the window loads, so
    // it comes up on Settings at once. Returns null when the window or the page does not appear,
    // so callers assert on the result before they use the page.
    QQuickWindow* open(NotesModel& notes, SettingsPane pane) {
        completeGuide();
        notes.navigation().setSettingsPane(pane);
        notes.navigation().setSection(u"settings"_s);
        QQuickWindow* shownWindow = load(notes);
        if (!shownWindow || !waitUntil([&] { return shown(u"settingsPage"_s); })) return nullptr;
        // The result is left unchecked: an account call that is still running does not fail the
        // opening. Tests that need a confirmed session wait for it themselves.
        waitUntil([&] { return !notes.accountBusy(); });
        settle();
        return shownWindow;
    }

    // Looked up anew on each call, so no pointer is kept when a test closes one window and loads
    // another. Null when there is no Settings page.
    SettingsPageView* page() const {
        QObject* found = findByName(window, u"settingsPage"_s);
        return found ? found->property("page").value<SettingsPageView*>() : nullptr;
    }

    // The same e-mail goes into the saved session and into the identity that the fake service
    // returns, so the check of the session finds the account it expects.
    NotesModel& signedIn(const QString& email = u"ada@example.com"_s) {
        AccountSession saved = accountSession();
        saved.user.email = email;
        // The e-mail is placed in the JSON as it stands, so it must hold no quote or backslash.
        account.setIdentity(R"({"user":{"id":"u1","email":")" + email.toStdString()
                            + R"(","tenantId":"t1"},"tenant":{"id":"t1","name":"Ada","plan":"pro"}})");
        NotesModel& notes = makeModel(true, saved);
        return notes;
    }

    // Back from Settings, neither the Notes page nor New Session tells what
    // a settings pane said.
    void expectNoStrayBannerBackInTheWindow(const QString& picture) {
        click(u"backToApp"_s);
        // A failed ASSERT here leaves this helper and not the test that called it, which is why
        // the tests call it as their last step.
        ASSERT_TRUE(waitUntil([&] { return !shown(u"settingsPage"_s); }));
        for (const char* page : {"destination:notes", "destination:capture"}) {
            SCOPED_TRACE(page);
            click(QString::fromLatin1(page));
            ASSERT_TRUE(waitUntil([&] { return shown(u"libraryPage"_s) || shown(u"capturePage"_s); }));
            settle();
            EXPECT_FALSE(shown(u"libraryBanner"_s));
            EXPECT_FALSE(shown(u"notice.message"_s));
            // Dropping the first 12 characters removes "destination:", so a picture called
            // "exported" is saved as "exported-then-notes" and "exported-then-capture".
            saveArtefactsLightAndDark(window, u"settings"_s, picture + u"-then-"_s + QString::fromLatin1(page).mid(12));
        }
    }

    // Replaces the whole text of whatever has the keyboard focus, so the field must be clicked
    // first.
    void type(const QString& text) {
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Backspace);
        // Characters are sent as text with no key code, so that letters and combining marks that
        // no key stands for arrive unchanged.
        for (const QChar ch : text) QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(ch), {});
        QCoreApplication::processEvents();
    }
};

TEST_F(SettingsPage, TheThemeAppliesAtOnceAndIsStored) {
    NotesModel& notes = makeModel();
    ASSERT_NE(open(notes, SettingsPane::general), nullptr);
    const ArtefactAppearance& light = artefactAppearances()[0];
    const ArtefactAppearance& dark = artefactAppearances()[1];
    light.apply();
    // Set after the light appearance is applied, so that the test starts from following the
    // system, the state its last click returns to.
    VLAppearance::instance()->setColorScheme(VLColorScheme::FollowSystem);
    settle();
    EXPECT_TRUE(saveArtefact(window, u"settings"_s, u"general-themeBefore"_s, light));

    // Reads the row again at each call, so every expectation sees the sentence as it is after the
    // latest click.
    const auto line = [&] { return item(u"themeRow"_s)->property("detail").toString(); };
    EXPECT_EQ(line(), u"System follows your computer."_s);
    click(u"themeDark"_s);
    // There is no wait between the click and this check: the theme has to change within the click
    // itself.
    EXPECT_EQ(VLAppearance::instance()->colorScheme(), VLColorScheme::Dark);
    EXPECT_EQ(line(), u"Vellora stays dark, whatever your computer uses."_s);
    EXPECT_EQ(defaults->value(key(".appearance")), QVariant(u"dark"_s));
    settle();
    EXPECT_TRUE(saveArtefact(window, u"settings"_s, u"general-themeChosen"_s, dark));

    click(u"themeLight"_s);
    EXPECT_EQ(line(), u"Vellora stays light, whatever your computer uses."_s);
    click(u"themeSystem"_s);
    EXPECT_EQ(VLAppearance::instance()->colorScheme(), VLColorScheme::FollowSystem);
    EXPECT_EQ(line(), u"System follows your computer."_s);
    // Choosing System stores the word and does not remove the key.
    EXPECT_EQ(defaults->value(key(".appearance")), QVariant(u"system"_s));
}

TEST_F(SettingsPage, StoredSettingsShowAndTheTextSizeStoresTheChoice) {
    NotesModel& notes = makeModel();
    // Written before the window loads, so the page has to read them from the store.
    defaults->setValue(key(".appearance"), u"light"_s);
    defaults->setValue(key(".menuBarItem"), false);
    defaults->setValue(key(".editorTextSize"), 19.0);
    ASSERT_NE(open(notes, SettingsPane::general), nullptr);
    // 1 is the position of Light among the choices, which matches the stored word.
    EXPECT_EQ(page()->appearance(), 1);
    EXPECT_FALSE(page()->menuBarItem());
    // 19 is no choice: nothing is selected and nothing written.
    EXPECT_EQ(item(u"textSizePicker"_s)->property("currentIndex").toInt(), -1);
    EXPECT_EQ(item(u"textSizePicker"_s)->property("displayText").toString(), QString());
    EXPECT_EQ(defaults->value(key(".editorTextSize")), QVariant(19.0));

    click(u"textSizePicker"_s);
    // Each choice reads as its size.
    ASSERT_TRUE(waitUntil([&] { return item(u"textSize:6"_s) != nullptr; }));
    // Asks for what a screen reader would say. The name must carry the unit and not just the
    // number.
    QAccessibleInterface* choice = QAccessible::queryAccessibleInterface(item(u"textSize:6"_s));
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->text(QAccessible::Name), u"20 pt"_s);
    click(u"textSize:6"_s);
    // The type is checked as well, since a stored int of 20 would compare equal to 20.0.
    EXPECT_EQ(defaults->value(key(".editorTextSize")).typeId(), QMetaType::Double);
    EXPECT_EQ(defaults->value(key(".editorTextSize")), QVariant(20.0));
    EXPECT_EQ(item(u"textSizePicker"_s)->property("displayText").toString(), u"20 pt"_s);
}

TEST_F(SettingsPage, TheMenuBarSwitchWritesAndPostsOnce) {
    NotesModel& notes = makeModel();
    ASSERT_NE(open(notes, SettingsPane::general), nullptr);
    // Attached after the page is open, so that anything posted while loading is not counted.
    QSignalSpy posts(view->commands(), &NotesWindowCommand::posted);
    click(u"menuBarSwitch"_s);
    // Nothing was stored before the click, so the switch starts on and one click writes false.
    EXPECT_EQ(defaults->value(key(".menuBarItem")), QVariant(false));
    ASSERT_EQ(posts.count(), 1);
    EXPECT_EQ(posts.front().front().toString(), MenuBarItemPreference::changed);
}

// Runs the same form against both answers of the service: the deletion is scheduled, or it is not.
class AccountDeletion : public SettingsPage, public ::testing::WithParamInterface<bool> {};

TEST_P(AccountDeletion, TheFormNeedsTheEmailAsTheAccountHasIt) {
    const bool scheduled = GetParam();
    account.setScheduled(scheduled);
    // "zoë" precomposed on the account, typed decomposed.
    NotesModel& notes = signedIn(u"zo\u00EB@example.com"_s);
    ASSERT_NE(open(notes, SettingsPane::account), nullptr);
    ASSERT_TRUE(waitUntil([&] { return notes.sessionConfirmed(); }));
    click(u"deleteAccount"_s);
    // Puts the keyboard in the field, which type() relies on.
    click(u"deletionConfirmation"_s);

    type(u"zo\u00EB@example.com "_s);
    // The page keeps the text as typed, space included. The comparison is what refuses it, and
    // nothing is trimmed on the way.
    EXPECT_EQ(page()->deletionConfirmation(), u"zo\u00EB@example.com "_s);
    EXPECT_FALSE(item(u"requestDeletion"_s)->isEnabled()) << "a trailing space";
    type(u"Zo\u00EB@example.com"_s);
    EXPECT_FALSE(item(u"requestDeletion"_s)->isEnabled()) << "a changed letter case";
    // An e followed by U+0308 is canonically equal to the single character U+00EB, so the two must
    // match although their code units differ.
    type(u"zoe\u0308@example.com"_s);
    ASSERT_TRUE(waitUntil([&] { return item(u"requestDeletion"_s)->isEnabled(); })) << "decomposed is the same e-mail";

    click(u"requestDeletion"_s);
    // Waits for exactly one request and for its answer to be dealt with. Either condition alone
    // could hold before the message is set.
    ASSERT_TRUE(waitUntil([&] { return account.deletion().count == 1 && !notes.accountBusy(); }));
    if (scheduled) {
        // A scheduled deletion ends the session on this computer too: the window goes back to the
        // notes section and no session is left.
        EXPECT_EQ(notes.message(), u"Account deletion requested. Access is disabled while data removal is processed."_s);
        EXPECT_EQ(notes.section(), u"notes"_s);
        EXPECT_FALSE(notes.session().has_value());
    } else {
        EXPECT_EQ(notes.message(), u"The deletion request was not accepted. Try again."_s);
        EXPECT_TRUE(shown(u"requestDeletion"_s)) << "the form stays open with the typed text";
        EXPECT_TRUE(item(u"requestDeletion"_s)->isEnabled());
        saveAppearances(u"settings"_s, u"account-cloud-refused"_s);
        click(u"cancelDeletion"_s);
        // Cancelling clears the typed e-mail, so opening the form again does not start with the
        // button already enabled.
        EXPECT_EQ(page()->deletionConfirmation(), QString());
        EXPECT_TRUE(shown(u"deleteAccount"_s));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, AccountDeletion, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "scheduled" : "notScheduled"; });

// A deletion the service scheduled is done: the landing says so with no
// Try Again to press, and the keyboard is in the sign-in field, so that an
// address typed next signs in.
TEST_F(SettingsPage, AScheduledDeletionLandsOnTheSignInFieldWithNothingToTryAgain) {
    account.setScheduled(true);
    NotesModel& notes = signedIn();
    ASSERT_NE(open(notes, SettingsPane::account), nullptr);
    ASSERT_TRUE(waitUntil([&] { return notes.sessionConfirmed(); }));
    click(u"deleteAccount"_s);
    click(u"deletionConfirmation"_s);
    type(u"ada@example.com"_s);
    ASSERT_TRUE(waitUntil([&] { return item(u"requestDeletion"_s)->isEnabled(); }));
    click(u"requestDeletion"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"landingMessage"_s) && shown(u"emailField"_s); }));
    settle();
    EXPECT_EQ(findByName(window, u"landingMessage"_s)->property("message").toString(),
              u"Account deletion requested. Access is disabled while data removal is processed."_s);
    EXPECT_FALSE(shown(u"tryAgain"_s)) << "nothing to try again";
    ASSERT_TRUE(waitUntil([&] { return item(u"emailField"_s)->hasActiveFocus(); })) << "the keyboard is in the sign-in field";
    // Sent without type(), whose select-all and Backspace would hide text left in the field. No
    // click comes first either, so the letters arrive only if the field already has the keyboard.
    for (const QChar ch : u"bo@example.com"_s) QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(ch), {});
    QCoreApplication::processEvents();
    EXPECT_EQ(item(u"emailField"_s)->property("text").toString(), u"bo@example.com"_s);
    saveAppearances(u"settings"_s, u"landing-after-deletion"_s);
}

TEST_F(SettingsPage, TheNoticeBannerOffersTryAgainOnlyWhileTheAccountIsUnconfirmed) {
    NotesModel& local = makeModel();
    ASSERT_NE(open(local, SettingsPane::general), nullptr);
    EXPECT_FALSE(shown(u"settingsBanner"_s));
    local.setMessage(u"Exported 3 notes."_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"settingsBanner"_s); }));
    EXPECT_FALSE(shown(u"settingsTryAgain"_s));

    // Making the next model destroys the first one, so the window showing it has to go first. The
    // reference to the local model must not be used from here on.
    closeWindow();
    // Set before signing in, so that the check made by the window itself fails and leaves the
    // account unconfirmed.
    account.whoami().status = 503;
    NotesModel& cloud = signedIn();
    ASSERT_NE(open(cloud, SettingsPane::account), nullptr);
    // The window's own check publishes its failure when it ends, which may
    // be after the page opened: the notice is set once that check has failed.
    ASSERT_TRUE(waitUntil([&] { return cloud.accountUnconfirmed() && cloud.accountCheckFailed() && !cloud.busy(); }));
    const QString unreachable = u"Vellora could not reach its service."_s;
    cloud.setMessage(unreachable);
    const auto banner = [&] { return item(u"settingsBanner"_s)->property("message").toString(); };
    ASSERT_TRUE(waitUntil([&] { return banner() == unreachable && shown(u"settingsTryAgain"_s); })) << banner().toStdString();
    saveAppearances(u"settings"_s, u"account-cloud-unconfirmed"_s);
    EXPECT_EQ(banner(), unreachable) << "the picture shows another notice";
    // The service has to answer again before the click, because Try Again runs the check at once.
    account.whoami().status = 200;
    click(u"settingsTryAgain"_s);
    ASSERT_TRUE(waitUntil([&] { return cloud.sessionConfirmed(); }));
    EXPECT_FALSE(shown(u"settingsTryAgain"_s));
}

TEST_F(SettingsPage, EveryPaneOfTheLocalLibrary) {
    NotesModel& notes = makeModel();
    ASSERT_NE(open(notes, SettingsPane::general), nullptr);
    for (const auto& [pane, name] : std::vector<std::pair<SettingsPane, QString>>{{SettingsPane::general, u"general"_s},
                                                                                  {SettingsPane::audio, u"audio"_s},
                                                                                  {SettingsPane::models, u"models"_s},
                                                                                  {SettingsPane::instructions, u"instructions"_s},
                                                                                  {SettingsPane::account, u"account"_s}}) {
        SCOPED_TRACE(name.toStdString());
        view->choosePane(Sidebar::paneKey(pane));
        // The local library's Account pane has a name of its own and does not follow the pattern
        // of the others, hence the second condition.
        ASSERT_TRUE(waitUntil([&] { return shown(name + u"Pane"_s) || shown(u"localAccountPane"_s); }));
        EXPECT_EQ(page()->pane(), name);
        if (pane == SettingsPane::models) {
            ASSERT_TRUE(waitUntil([&] { return shown(u"model:fast:download"_s); }));
            EXPECT_EQ(text(u"assistantBadge"_s), u"Not available"_s);
            int said = 0;
            // Goes through the whole tree of items under the window and counts the visible texts
            // that hold the sentence. Hidden items are passed over, but their children are still
            // visited. It is a std::function because the lambda has to call itself.
            const std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
                if (isShown(at) && at->inherits("QQuickText")
                    && at->property("text").toString().contains(u"Writing Assistant is not available"_s))
                    ++said;
                for (QQuickItem* child : at->childItems()) walk(child);
            };
            walk(window->contentItem());
            EXPECT_EQ(said, 1) << "the pane says other than once that the assistant is not available";
        }
        // The pane reads the saved instructions each time it shows; Retry stands until they are read.
        if (pane == SettingsPane::instructions) {
            // The button must exist and be hidden. Without the first condition the wait would also
            // end before the pane has built it.
            ASSERT_TRUE(waitUntil([&] { return item(u"retry"_s) != nullptr && !shown(u"retry"_s); }));
        }
        saveAppearances(u"settings"_s, name + u"-local"_s);
    }
}

// Without an account, the Account pane tells of Talk as a part of this app,
// not as one still to come.
TEST_F(SettingsPage, TheAccountPaneOffersTalkAsThere) {
    NotesModel& notes = makeModel();
    ASSERT_NE(open(notes, SettingsPane::general), nullptr);
    click(u"pane:"_s + Sidebar::paneKey(SettingsPane::account));
    ASSERT_TRUE(waitUntil([&] { return shown(u"localAccountPane"_s); }));
    // Read from the page and not from the drawn text, so line breaks and cut-off text play no
    // part.
    const QString footer = page()->cloudAccountFooter();
    EXPECT_TRUE(footer.contains(u", and Talk, a conversation with your notes that runs in the cloud. "_s))
        << footer.toStdString();
    EXPECT_FALSE(footer.contains(u"coming to this app soon"_s)) << footer.toStdString();
}

// Open Saved Account with no account saved keeps the library on this
// computer and says why.
TEST_F(SettingsPage, OpenSavedAccountWithoutOneKeepsTheLocalLibrary) {
    NotesModel& notes = makeModel();
    ASSERT_NE(open(notes, SettingsPane::general), nullptr);
    click(u"pane:"_s + Sidebar::paneKey(SettingsPane::account));
    ASSERT_TRUE(waitUntil([&] { return shown(u"localAccountPane"_s); }));
    click(u"openSavedAccount"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"settingsBanner"_s); }));
    // Asking for an account that is not there must leave the library in use as it was.
    EXPECT_TRUE(notes.isLocal());
    EXPECT_EQ(item(u"settingsBanner"_s)->property("message").toString(),
              u"No account is saved on this computer. Sign in to open your cloud library."_s);
    EXPECT_TRUE(shown(u"localAccountPane"_s)) << "the page stays where it was";
    saveAppearances(u"settings"_s, u"no-saved-account"_s);

    // The sentence is the Account pane's: another pane never shows it, and
    // coming back finds it gone with the user's move.
    click(u"pane:"_s + Sidebar::paneKey(SettingsPane::general));
    ASSERT_TRUE(waitUntil([&] { return shown(u"generalPane"_s); }));
    settle();
    EXPECT_FALSE(shown(u"settingsBanner"_s)) << "the Account pane's sentence stands over General";
    click(u"pane:"_s + Sidebar::paneKey(SettingsPane::account));
    ASSERT_TRUE(waitUntil([&] { return shown(u"localAccountPane"_s); }));
    settle();
    EXPECT_FALSE(shown(u"settingsBanner"_s));
    EXPECT_EQ(notes.message(), u"No account is saved on this computer. Sign in to open your cloud library."_s)
        << "the model's message stays the model's";
    // The banner is raised once more, since the moves between panes cleared it. Without it, the
    // check that it does not follow the user out of Settings would prove nothing.
    click(u"openSavedAccount"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"settingsBanner"_s); }));
    expectNoStrayBannerBackInTheWindow(u"no-saved-account"_s);
}

// Export Notes… that succeeds is told as a success, naming the file it
// wrote, and Show in Folder opens the folder that holds it.
TEST_F(SettingsPage, AnExportSaysWhereTheFileWentAsASuccess) {
    auto files = std::make_shared<ScriptedFileChooser>();
    const QString destination = folder.file(u"Exports/notes-export.json"_s);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(destination).path()));
    // Two answers, because the test exports twice and each export asks the chooser for a file.
    files->answer(destination);
    files->answer(destination);
    // Set before the model is made, since makeModel() hands the platform over at that point.
    platform.files = files;
    NotesModel& notes = makeModel();
    // One note, so that the message has a count of 1 to report.
    notes.localStore().create(notes::NoteInput(std::nullopt, u"Plan"_s, u"body"_s, {}, false, std::nullopt),
                              QUuid::createUuid().toString());
    ASSERT_NE(open(notes, SettingsPane::general), nullptr);
    ASSERT_TRUE(waitUntil([&] { return shown(u"generalPane"_s); }));
    QStringList opened;
    // Records the path in place of opening a folder on the computer that runs the test.
    page()->setFolderOpener([&](const QString& path) { opened << path; });
    click(u"exportNotes"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"settingsBanner"_s); }));
    settle();
    // The file itself is checked before the banner, so a message of success without a file fails
    // here.
    ASSERT_TRUE(QFileInfo::exists(destination));
    QQuickItem* banner = item(u"settingsBanner"_s);
    EXPECT_EQ(banner->property("message").toString(), u"Exported 1 notes to \u201Cnotes-export.json\u201D."_s);
    EXPECT_EQ(banner->property("tone").toInt(), int(VLTone::Value::Success)) << "a success is not drawn as a warning";
    EXPECT_EQ(banner->property("symbol").toString(), u"checkmark.circle"_s);
    // The model's own message has no file name; the page adds it for its banner.
    EXPECT_EQ(notes.message(), u"Exported 1 notes."_s);
    saveAppearances(u"settings"_s, u"exported"_s);
    click(u"settingsShowExport"_s);
    // Exactly one call, with the folder and not the file.
    EXPECT_EQ(opened, QStringList{QFileInfo(destination).absolutePath()});

    click(u"pane:"_s + Sidebar::paneKey(SettingsPane::account));
    ASSERT_TRUE(waitUntil([&] { return shown(u"localAccountPane"_s); }));
    settle();
    EXPECT_FALSE(shown(u"settingsBanner"_s)) << "the export's sentence stays with its pane";
    click(u"pane:"_s + Sidebar::paneKey(SettingsPane::general));
    ASSERT_TRUE(waitUntil([&] { return shown(u"generalPane"_s); }));
    // Uses the second answer and raises the banner again before the user leaves Settings.
    click(u"exportNotes"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"settingsBanner"_s); }));
    expectNoStrayBannerBackInTheWindow(u"exported"_s);
}

TEST_F(SettingsPage, EveryPaneOfTheCloudLibrary) {
    NotesModel& notes = signedIn();
    ASSERT_NE(open(notes, SettingsPane::general), nullptr);
    // The billing status comes in an answer of its own, and the upgrade button checked at the end
    // depends on it.
    ASSERT_TRUE(waitUntil([&] { return notes.sessionConfirmed() && notes.billing().has_value(); }));
    // Account has to stay last, because the checks after the loop read the pane that is still
    // open. Its item is called cloudAccountPane, so the name here differs from the pane's key.
    for (const auto& [pane, name] : std::vector<std::pair<SettingsPane, QString>>{{SettingsPane::general, u"general"_s},
                                                                                  {SettingsPane::talk, u"talk"_s},
                                                                                  {SettingsPane::usage, u"usage"_s},
                                                                                  {SettingsPane::account, u"cloudAccount"_s}}) {
        SCOPED_TRACE(name.toStdString());
        view->choosePane(Sidebar::paneKey(pane));
        ASSERT_TRUE(waitUntil([&] { return shown(name + u"Pane"_s); }));
        saveAppearances(u"settings"_s, name + u"-cloud"_s);
    }
    // The account's plan is the billing status's ("free" from the fake), which offers the upgrade.
    EXPECT_EQ(text(u"billingButton"_s), u"Upgrade…"_s);
    // The address is the one signedIn() gave to both the saved session and the service.
    EXPECT_EQ(item(u"accountEmail"_s)->property("value").toString(), u"ada@example.com"_s);
}

} // namespace
