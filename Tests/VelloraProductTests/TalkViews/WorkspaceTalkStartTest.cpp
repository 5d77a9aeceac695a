// The immediate checks of starting Talk from the workspace, in their order.
#include "TalkViewTestSupport.h"

namespace vellora::test {
namespace {

class WorkspaceTalkStart : public CloudTalkFixture {};

// Three ways to count as free, each with its own model and its own recorder, so a command posted
// in one block cannot satisfy the next. Comparing the whole list of names also rules out any
// further command, such as showing the main window.
TEST_F(WorkspaceTalkStart, TheLocalLibraryAndTheFreePlanOpenThePlansSheetOnly) {
    {
        NotesModel& notes = localModel();
        PostedCommands posted;
        notes.startTalkInWorkspace();
        EXPECT_EQ(posted.names(), QStringList{NotesWindowCommand::showPlans});
        EXPECT_FALSE(notes.talkWorkspaceVisible());
    }
    {
        // Signed out in the cloud library, nothing loaded: the plan counts as free.
        NotesModel& notes = cloudModel(std::nullopt);
        PostedCommands posted;
        notes.startTalkInWorkspace();
        EXPECT_EQ(posted.names(), QStringList{NotesWindowCommand::showPlans});
        EXPECT_FALSE(notes.talkWorkspaceVisible());
    }
    {
        // The loaded billing status wins over the tenant's plan.
        NotesModel& notes = voiceModel();
        BillingStatus billing;
        billing.plan = QStringLiteral("free");
        notes.setBilling(billing);
        // Makes sure the two sources really disagree; otherwise a free tenant plan could explain
        // the result.
        ASSERT_EQ(notes.session()->tenant.plan, QStringLiteral("pro"));
        PostedCommands posted;
        notes.startTalkInWorkspace();
        EXPECT_EQ(posted.names(), QStringList{NotesWindowCommand::showPlans});
        EXPECT_FALSE(notes.talkUsesWorkspace());
        EXPECT_EQ(notes.cloudTalk().phase(), CloudTalkModel::Phase::idle);
    }
}

TEST_F(WorkspaceTalkStart, SwitchingLibrariesOrDeletingTheAccountDoesNothingAtAll) {
    NotesModel& notes = voiceModel();
    PostedCommands posted;
    notes.setSwitchingWorkspace(true);
    notes.startTalkInWorkspace();
    // Lifted before the deletion flag is set, so the second start is stopped by the deletion
    // alone. The recorder covers both calls.
    notes.setSwitchingWorkspace(false);
    notes.setDeletionInFlight(true);
    notes.startTalkInWorkspace();
    EXPECT_TRUE(posted.names().isEmpty());
    EXPECT_FALSE(notes.talkWorkspaceVisible());
    EXPECT_TRUE(notes.message().isEmpty());
}

TEST_F(WorkspaceTalkStart, ALocalBlockerBecomesTheMessageWithThePanelOpen) {
    // A saved Pro account the service has not confirmed yet.
    NotesModel& notes = cloudModel(voiceAccount());
    ASSERT_TRUE(notes.accountUnconfirmed());
    // Read before the start, so the message can be compared with the engine's own reason instead
    // of a copied text.
    const std::optional<QString> blocker = notes.cloudTalk().localBlocker();
    ASSERT_TRUE(blocker);
    PostedCommands posted;
    notes.startTalkInWorkspace();
    EXPECT_EQ(posted.names(), QStringList{NotesWindowCommand::showMainWindow});
    EXPECT_TRUE(notes.talkUsesWorkspace());
    EXPECT_TRUE(notes.talkWorkspaceVisible());
    // The panel's visibility is checked directly after the call, but the message is waited for,
    // since it need not be set by the time the call returns.
    ASSERT_TRUE(waitUntil([&] { return notes.message() == *blocker; }));
    // The blocker is a local check, so the start must end without opening a realtime operation.
    EXPECT_EQ(realtime.openedOperationCount(), 0);
}

} // namespace
} // namespace vellora::test
