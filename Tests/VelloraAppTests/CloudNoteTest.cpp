// The application against the fake notes service with a saved cloud account:
// Ctrl+N in an open note whose creation the service performs but whose
// answer is lost says so in the editor the user is in, and its Try Again
// replays the creation under the same key.
#include "AppTestSupport.h"
#include "Artefacts.h"
#include "QmlTestSupport.h"

#include "VelloraProductTests/Notes/NotesTestSupport.h"

#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Presenters/Window/OnboardingStore.h"
#include "VelloraProduct/Presenters/Window/NotesWindowView.h"

#include <QQuickItem>
#include <QTest>

using namespace vellora;
using namespace vellora::test;

namespace {

class CloudNoteFromTheMenu : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected())
            VELLORA_SKIP_MISSING("no session bus: run through the keyring launcher");
        const ServiceConfiguration configuration = fakeServiceConfiguration(service);
        app.configuration = [configuration] { return configuration; };
        // What a user who chose the cloud library and finished the guide has.
        const QString bundle = ServiceConfiguration::developmentBundleID;
        auto defaults = std::make_shared<UserDefaults>(bundle);
        defaults->setValue(bundle + QStringLiteral(".workspaceMode"), QStringLiteral("cloud"));
        OnboardingStore(bundle, *defaults).markComplete();
        keyringVault(configuration, defaults, accountSession());
    }

    QQuickItem* item(const QString& name) const { return qobject_cast<QQuickItem*>(findByName(window, name)); }
    bool shown(const QString& name) const { return isShown(findByName(window, name)); }
    std::vector<FakeService::Request> creations() const {
        std::vector<FakeService::Request> found;
        for (const auto& request : service.requests())
            if (request.method == "POST" && request.path == "/api/v1/notes") found.push_back(request);
        return found;
    }

    FakeService service;
    FakeNotesRoutes cloudNotes{service, sessionToken, "/api/v1/"};
    FakeAccountCore account{service};
    TestApplication app;
    QQuickWindow* window = nullptr;
};

TEST_F(CloudNoteFromTheMenu, ALostAnswerIsSaidInTheOpenNoteAndItsRetryKeepsTheKey) {
    const QString planID = cloudNotes.addNote(QStringLiteral("Plan"), QStringLiteral("Body")).value(u"id").toString();
    auto delegate = app.launch();
    window = delegate->window();
    ASSERT_NE(window, nullptr);
    NotesModel& model = *delegate->model();
    window->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return window->isActive(); }));

    // The user opens the note from the sidebar.
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("recent:") + planID); }, std::chrono::seconds(10)));
    settleLayout(window);
    clickCentre(window, item(QStringLiteral("recent:") + planID));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("noteTitle")); }));
    ASSERT_EQ(model.selection(), planID);

    // Ctrl+N: the service stores the note, the answer never arrives.
    cloudNotes.loseNextCreatedAnswer();
    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
    const QString banner = QStringLiteral("editorBanner:retryNewNote");
    ASSERT_TRUE(waitUntil([&] { return shown(banner); }, std::chrono::seconds(10))) << model.message().toStdString();
    EXPECT_EQ(model.selection(), planID) << "the editor still shows the note the user was in";
    // The line under it speaks of the new note, not of the saved one it stands over.
    EXPECT_EQ(findByName(window, banner)->property("message").toString(),
              QStringLiteral("Cannot reach Notes, so it is not known whether the new note was made. Try Again finds out "
                             "without making a second one."));
    EXPECT_TRUE(findByName(window, QStringLiteral("saveState"))->property("text").toString().startsWith(u"Saved"));
    // Over the note the user was in, the banner says which note it is about,
    // and that the service may have made it.
    EXPECT_EQ(findByName(window, banner)->property("title").toString(),
              QStringLiteral("The new note\u2019s creation is not confirmed"));
    ASSERT_EQ(creations().size(), 1u);
    ASSERT_EQ(cloudNotes.notes().size(), 2u) << "the service made it";
    saveArtefactsInEveryAppearance(window, QStringLiteral("library"), QStringLiteral("editor-new-note-unconfirmed"));

    // Try Again: the same key, so the service answers with the note it made.
    settleLayout(window);
    clickCentre(window, item(QStringLiteral("editorBannerButton:retryNewNote")));
    ASSERT_TRUE(waitUntil([&] { return model.selection() && *model.selection() != planID; }, std::chrono::seconds(10)));
    ASSERT_EQ(creations().size(), 2u);
    EXPECT_EQ(creations()[0].header("Idempotency-Key"), creations()[1].header("Idempotency-Key"));
    EXPECT_EQ(cloudNotes.notes().size(), 2u) << "no second note";
    EXPECT_FALSE(shown(banner));
    EXPECT_EQ(model.message(), QString());
}

} // namespace
