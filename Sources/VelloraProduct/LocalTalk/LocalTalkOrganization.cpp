// The organization steps of the coordinator: the queue's decisions over the
// coordinator's own fields.
#include "VelloraProduct/LocalTalk/LocalTalkCoordinator.h"

#include "VelloraProduct/LocalTalk/LocalTalkOrganizationQueue.h"
#include "VelloraProduct/Notes/NotesHost.h"
#include "VelloraProduct/Notes/VoiceWork.h"

namespace vellora {

// Each call builds a fresh queue over references to the coordinator's fields, so what refresh()
// reloads is seen at once and clearing the failure flag changes the coordinator itself. The lambda
// captures this, so the queue must not outlive the coordinator.
LocalTalkOrganizationQueue LocalTalkCoordinator::organizationQueue() {
    return LocalTalkOrganizationQueue(LocalTalkOrganizationFields{m_session, m_turns, m_jobs, m_refreshFailedOrganization,
                                                                  m_notes.localStore(), [this] { refresh(); }});
}

std::optional<VoiceOrganizationJob> LocalTalkCoordinator::queueOrganization() { return organizationQueue().queueOrganization(); }

VoiceOrganizationContext LocalTalkCoordinator::context(const QStringList& sourceIDs) {
    return organizationQueue().context(sourceIDs);
}

} // namespace vellora
