// The organization steps of the coordinator: the queue's decisions over the
// coordinator's own fields.
#include "VelloraProduct/Models/LocalTalk/LocalTalkCoordinator.h"

#include "VelloraProduct/Models/LocalTalk/LocalTalkOrganizationQueue.h"
#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraSupport/Error.h"

#include <QPointer>

namespace vellora {

LocalTalkOrganizationQueue LocalTalkCoordinator::organizationQueue() {
    return LocalTalkOrganizationQueue(LocalTalkOrganizationFields{
        m_session, m_turns, m_jobs, m_refreshFailedOrganization, this, m_context.localStore().directory(), m_writes,
        [self = QPointer<LocalTalkCoordinator>(this)]() -> QCoro::Task<> {
            if (!self) throw CancelledError();
            co_await self->refresh();
        }});
}

// The queue lives in the frame of the task that uses it.
QCoro::Task<std::optional<VoiceOrganizationJob>> LocalTalkCoordinator::queueOrganization() {
    LocalTalkOrganizationQueue queue = organizationQueue();
    co_return co_await queue.queueOrganization();
}

QCoro::Task<VoiceOrganizationContext> LocalTalkCoordinator::context(QStringList sourceIDs) {
    LocalTalkOrganizationQueue queue = organizationQueue();
    co_return co_await queue.context(std::move(sourceIDs));
}

} // namespace vellora
