// Start Talking on the capture page of the real window: the conversation
// starts there, through the notes model's engine on the scripted peer
// against the fake service; a refused start shows its sentence on the page.
#include "TalkViewTestSupport.h"

#include "VelloraProduct/Presenters/Window/CompactSession.h"
#include "VelloraProduct/qml/Design/DesignTokenColor.h"

#include <QQuickItem>
#include <functional>

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;
using Phase = CloudTalkModel::Phase;

class TalkOnTheCapturePage : public TalkWindowFixture {
protected:
    void TearDown() override {
        closeWindow();
        controller.reset();
        // A conversation the test left live is closed, as the app's quit does.
        if (model && model->cloudTalk().isBusy()) runTask(model->cloudTalk().stop());
        TalkWindowFixture::TearDown();
    }

    // A confirmed Pro account on the capture page in Talk mode, at the
    // window's default size, with the controller that turns the window
    // compact for a running session. The page's own start-up asks for
    // Talk's availability once Talk is chosen; Start Talking waits for it.
    CloudTalkModel& openInTalkMode() {
        CloudTalkModel& engine = talk();
        model->navigation().setSection(u"capture"_s);
        controller = std::make_unique<NotesWindowController>(*model, std::make_unique<StandInSurface>(), std::nullopt, nullptr,
                                                             [this] { return CompactSession::running(*model); });
        EXPECT_NE(LoadedWindowOn<CloudTalkFixture>::load(*model, {}, {1000, 640}), nullptr);
        if (!window) return engine;
        waitAndClick(u"segment.talk"_s);
        EXPECT_EQ(model->voice().mode(), VoiceSessionMode::talk);
        EXPECT_TRUE(waitUntil([&] {
            return textOf(u"primaryAction"_s) == u"Start Talking"_s && item(u"primaryAction"_s)->isEnabled();
        })) << "the page's availability request";
        EXPECT_GE(requestIndex("GET", "voice/availability"), 0);
        EXPECT_EQ(model->talkAvailability().state(), TalkAvailability::State::ready);
        return engine;
    }

    std::unique_ptr<NotesWindowController> controller;
};

TEST_F(TalkOnTheCapturePage, StartTalkingStartsTheConversationHere) {
    CloudTalkModel& engine = openInTalkMode();
    ASSERT_NE(window, nullptr);
    const QUuid before = currentRun(engine);
    PostedCommands posted;
    waitAndClick(u"primaryAction"_s);
    ASSERT_TRUE(waitUntil([&] { return *peer && !(*peer)->answers().empty(); })) << engine.status().toStdString();
    EXPECT_EQ(realtime.openedOperationCount(), 1);
    EXPECT_NE(currentRun(engine), before) << "a new conversation";
    EXPECT_EQ(model->captureSurface(), CaptureSurface::talk);
    deliver(R"({"type":"session.started","session":{"id":"provider-1"}})");
    ASSERT_TRUE(waitUntil([&] { return engine.phase() == Phase::live; }));

    // Not the workspace's start: no side panel, and the window follows the
    // conversation as it follows a recording.
    EXPECT_FALSE(posted.names().contains(NotesWindowCommand::startTalk));
    EXPECT_FALSE(model->talkUsesWorkspace());
    EXPECT_FALSE(model->talkWorkspaceVisible());
    EXPECT_EQ(model->section(), u"capture"_s);
    ASSERT_TRUE(waitUntil([&] { return model->windowLayout().compact; }));
    EXPECT_EQ(model->windowLayout().kind, CaptureKind::talk);
    ASSERT_TRUE(waitUntil([&] { return shown(u"compactCaptureView"_s); }));
}

// The service cannot open a conversation: in the cloud library Record is
// the cloud recording, so the page never says Record still works here.
TEST_F(TalkOnTheCapturePage, AStartTheServiceCannotOpenClaimsNothingOfRecord) {
    CloudTalkModel& engine = openInTalkMode();
    ASSERT_NE(window, nullptr);
    realtime.refuseNext("voice/live-session", 503, "voice_cloud_unavailable");
    waitAndClick(u"primaryAction"_s);
    ASSERT_TRUE(waitUntil([&] { return engine.phase() == Phase::failed; }, std::chrono::seconds(10)))
        << engine.status().toStdString();
    ASSERT_TRUE(waitUntil([&] { return shown(u"talkStageCard"_s); }));
    const QString sentence = u"Cloud voice is unavailable right now. Try again in a moment."_s;
    ASSERT_TRUE(waitUntil([&] { return shown(u"talkNotice.failure"_s); }));
    EXPECT_EQ(item(u"talkNotice.failure"_s)->property("message").toString(), sentence);
    settleLayout(window);
    saveAppearances(u"capture-talk-unavailable"_s);
}

// A start refused for want of credits: one notice says it, with the
// credits' action, and the start is what is offered again, never a new
// conversation after one that never began.
TEST_F(TalkOnTheCapturePage, ARefusedStartShowsOneNoticeWithItsActionAndTryAgain) {
    CloudTalkModel& engine = openInTalkMode();
    ASSERT_NE(window, nullptr);
    realtime.refuseNext("voice/live-session", 402, "insufficient_credits");
    waitAndClick(u"primaryAction"_s);
    ASSERT_TRUE(waitUntil([&] { return engine.phase() == Phase::failed; }, std::chrono::seconds(10)))
        << engine.status().toStdString();
    const QString sentence = u"Not enough credits for a cloud voice session. Add credits or wait for your monthly renewal."_s;
    EXPECT_EQ(engine.status(), sentence);
    ASSERT_TRUE(waitUntil([&] { return !model->windowLayout().compact; })) << "back to the full window";
    ASSERT_TRUE(waitUntil([&] { return shown(u"talkStageCard"_s); })) << "the page's Talk stage holds the outcome";
    QQuickItem* card = item(u"talkStageCard"_s);
    const std::function<void(QQuickItem*, QStringList&)> collect = [&](QQuickItem* under, QStringList& found) {
        for (QQuickItem* child : under->childItems()) {
            if (child->objectName().startsWith(u"talkNotice."_s) && isShown(child))
                found << child->property("message").toString();
            collect(child, found);
        }
    };
    const auto notices = [&] {
        QStringList shownNotices;
        collect(card, shownNotices);
        return shownNotices;
    };
    ASSERT_TRUE(waitUntil([&] { return notices() == QStringList{sentence}; })) << notices().join(u" | "_s).toStdString();
    auto* credits = qobject_cast<QQuickItem*>(findByName(card, u"talkNotice.credits"_s));
    ASSERT_NE(credits, nullptr);
    EXPECT_TRUE(isShown(findByName(credits, u"manageCredits"_s))) << "the notice carries the credits' action";
    ASSERT_TRUE(shown(u"talkTryAgain"_s));
    EXPECT_FALSE(shown(u"talkNewConversation"_s)) << "no conversation began";
    // At the default size the whole card, its footer inside, stays above
    // the composer.
    settleLayout(window);
    const auto bottom = [&](const QString& name) {
        const QQuickItem* found = item(name);
        return found->mapToScene(QPointF(0, found->height())).y();
    };
    EXPECT_LE(bottom(u"talkTryAgain"_s), bottom(u"talkStageCard"_s));
    EXPECT_LE(bottom(u"talkStageCard"_s), item(u"composer"_s)->mapToScene(QPointF(0, 0)).y());
    EXPECT_FALSE(model->talkWorkspaceVisible());
    saveAppearances(u"capture-talk-refused"_s);

    // Its action opens where credits are added, not the plans.
    clickCentre(window, qobject_cast<QQuickItem*>(findByName(credits, u"manageCredits"_s)));
    ASSERT_TRUE(waitUntil([&] { return view->showingAddCredits(); }));
    EXPECT_FALSE(view->showingPlans());
    view->setShowingAddCredits(false);
    ASSERT_TRUE(waitUntil([&] { return !shown(u"creditTopUpSheetContent"_s); }));

    // Try Again starts again: the service is asked once more.
    const int opened = realtime.openedOperationCount();
    waitAndClick(u"talkTryAgain"_s);
    ASSERT_TRUE(waitUntil([&] { return realtime.openedOperationCount() == opened + 1; })) << engine.status().toStdString();
}

// The editor's Talk button: its label and shortcut hint stay readable on
// its accent fill in every appearance.
TEST_F(TalkOnTheCapturePage, TheTalkButtonsShortcutIsReadableOnItsFill) {
    cloudNotes.addNote(u"Groceries"_s, u"Milk"_s);
    talk();
    ASSERT_NE(LoadedWindowOn<CloudTalkFixture>::load(*model, {}, {1000, 640}), nullptr);
    ASSERT_FALSE(model->notes().empty());
    model->navigation().setSection(u"notes"_s);
    model->select(model->notes().front());
    settleLayout(window);
    ASSERT_TRUE(waitUntil([&] { return shown(u"talkButtonShortcut"_s); }));
    for (const ArtefactAppearance& appearance : artefactAppearances()) {
        appearance.apply();
        settleLayout(window);
        const QColor fill = item(u"talkButtonFill"_s)->property("color").value<QColor>();
        for (const QString& part : {u"talkButtonLabel"_s, u"talkButtonShortcut"_s}) {
            const QColor ink = item(part)->property("color").value<QColor>();
            EXPECT_GE(design::contrastRatio(ink, fill), 4.5) << part.toStdString() << " in " << appearance.name;
        }
    }
    artefactAppearances().front().apply();
    saveAppearances(u"editor-talk-button"_s);
}

} // namespace
} // namespace vellora::test
