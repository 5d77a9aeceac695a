// Starting or resuming a cloud conversation from any note or page of the
// main window.
#include "VelloraProduct/Models/Notes/NotesModel.h"

#include "VelloraPlatform/NotificationCenter.h"
#include "VelloraProduct/Models/Notes/WindowCommandNames.h"
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"

#include <QPointer>

namespace vellora {

namespace {

const QString saveFirstMessage = QStringLiteral("Save this note before starting Talk. Your draft is kept.");

// No session maps to no ID, so comparing the values from before and after a wait detects a
// sign-out as well as a change of tenant.
std::optional<QString> tenantOf(const std::optional<AccountSession>& session) {
    return session ? std::optional<QString>(session->tenant.id) : std::nullopt;
}

std::optional<QString> userOf(const std::optional<AccountSession>& session) {
    return session ? std::optional<QString>(session->user.id) : std::nullopt;
}

} // namespace

void NotesModel::startTalkInWorkspace() {
    if (m_switchingWorkspace || m_deletionInFlight) return;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    if (isLocal()) {
        center.post(WindowCommandNames::showPlans);
        return;
    }
    // The billing plan wins over the one in the session. With neither present the plan counts as
    // free, which leads to the plans sheet and not to a conversation.
    const QString plan = billing() ? billing()->plan : session() ? session()->tenant.plan : QStringLiteral("free");
    if (plan == QLatin1String("free")) {
        center.post(WindowCommandNames::showPlans);
        return;
    }
    // The panel is shown before the busy test, so asking again during a conversation brings it
    // into view without starting a second one.
    m_navigation.setTalkUsesWorkspace(true);
    m_navigation.setTalkWorkspaceVisible(true);
    center.post(WindowCommandNames::showMainWindow);
    if (cloudTalk().isBusy()) return;
    // The task is not awaited here. The IDs are taken now so that the coroutine can tell whether
    // the account is still the same after its save.
    startTalkAfterSaving(tenantOf(session()), userOf(session()));
}

// The IDs are passed by value because the coroutine outlives the caller's temporaries.
QCoro::Task<> NotesModel::startTalkAfterSaving(std::optional<QString> tenantID, std::optional<QString> userID) {
    QPointer<NotesModel> self(this);
    if (selection()) {
        // The ID is copied, as the selection may move to another note while the save is awaited.
        const QString id = *selection();
        const auto draft = drafts().find(id);
        if (draft != drafts().end() && draft->second.dirty()) {
            co_await save(id);
            if (!self) co_return;
            // Talk starts only if the draft is present and clean after the save. Otherwise the
            // message is shown and nothing starts.
            const auto after = drafts().find(id);
            if (after == drafts().end() || after->second.dirty()) {
                setMessage(saveFirstMessage);
                co_return;
            }
        }
    }
    // These conditions were tested before the save, but the wait gave them time to change.
    if (isLocal() || m_switchingWorkspace || m_deletionInFlight) co_return;
    // The account may have changed while the note was saved.
    if (tenantOf(session()) != tenantID || userOf(session()) != userID) co_return;
    CloudTalkModel& talk = cloudTalk();
    // Another start may have got ahead during the save.
    if (talk.isBusy()) co_return;
    if (const std::optional<QString> blocker = talk.localBlocker()) {
        setMessage(*blocker);
        co_return;
    }
    // A conversation that can be resumed takes precedence. A new one is set up, with its
    // preferences loaded, only when there is none.
    if (talk.canResumeConversation()) {
        co_await talk.resumeConversation();
        co_return;
    }
    talk.newConversation();
    talk.loadPreferences();
    co_await talk.start();
}

} // namespace vellora
