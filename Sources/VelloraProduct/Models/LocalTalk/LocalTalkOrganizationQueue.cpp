/*
 * Works out which source turns of a conversation the next organization job must cover, and puts
 * that job in the store. A request reloads the shared fields, lets a synchronous plan decide from
 * turns and jobs, and gathers the context for a new job before enqueuing it. The fields are
 * references into the owner, which may go away during a co_await, so the owner is checked before
 * they are touched again. Store work receives copies and runs through onOwnConnection.
 */
#include "VelloraProduct/Models/LocalTalk/LocalTalkOrganizationQueue.h"

#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Store/OwnConnection.h"
#include "VelloraSessionCore/VoiceTalkError.h"
#include "VelloraSupport/Error.h"

#include <QSet>
#include <QUuid>
#include <algorithm>

namespace vellora {

namespace {

// A blocking job still has a claim on its sources: it is run, waited for or replaced. The other
// statuses are settled, and their sources count as dealt with.
bool isBlocking(VoiceOrganizationJobStatus status) {
    switch (status) {
    case VoiceOrganizationJobStatus::pending:
    case VoiceOrganizationJobStatus::running:
    case VoiceOrganizationJobStatus::review:
    case VoiceOrganizationJobStatus::failed:
        return true;
    case VoiceOrganizationJobStatus::committed:
    case VoiceOrganizationJobStatus::noChange:
    case VoiceOrganizationJobStatus::cancelled:
        return false;
    }
    return false;
}

bool hasVisibleTranscript(const VoiceTalkTurn& turn) { return turn.transcript && !turn.transcript->text.trimmed().isEmpty(); }

} // namespace

LocalTalkOrganizationQueue::Plan LocalTalkOrganizationQueue::plan(const std::vector<VoiceTalkTurn>& turns,
                                                                  const std::vector<VoiceOrganizationJob>& jobs,
                                                                  bool refreshFailedOrganization) {
    std::vector<const VoiceOrganizationJob*> blocking;
    QSet<QString> covered;
    QSet<QString> blocked;
    for (const VoiceOrganizationJob& job : jobs) {
        const QStringList& sources = job.request.sourceItemIDs;
        if (isBlocking(job.status)) {
            blocking.push_back(&job);
            blocked.unite(QSet<QString>(sources.begin(), sources.end()));
        } else {
            // Cancelled jobs land here too, so their turns do not become candidates again.
            covered.unite(QSet<QString>(sources.begin(), sources.end()));
        }
    }
    QSet<QString> candidates;
    for (const VoiceTalkTurn& turn : turns)
        if (turn.kind != VoiceTalkTurnKind::assistant && turn.state == VoiceTalkTurnState::finalized && hasVisibleTranscript(turn)
            && !covered.contains(turn.id))
            candidates.insert(turn.id);

    Plan plan;
    // Blocked sources are added even when their turns are no candidates, so a replacement job
    // loses nothing. With t1 committed, t2 in a failed job and t3 new, the candidates are t2 and
    // t3, the sources are t2 and t3, and the failed job is replaced.
    QSet<QString> sources = candidates;
    sources.unite(blocked);
    plan.sourceIDs = QStringList(sources.begin(), sources.end());
    std::sort(plan.sourceIDs.begin(), plan.sourceIDs.end());
    if (plan.sourceIDs.isEmpty()) return plan;

    // True as well when there are no candidates, so a lone open job is still picked up without new
    // input.
    const bool allBlocked =
        std::all_of(candidates.begin(), candidates.end(), [&](const QString& id) { return blocked.contains(id); });
    if (allBlocked && blocking.size() == 1) {
        const VoiceOrganizationJob& only = *blocking.front();
        switch (only.status) {
        case VoiceOrganizationJobStatus::pending:
        case VoiceOrganizationJobStatus::running:
            plan.action = Plan::Action::runExisting;
            plan.existing = only;
            return plan;
        case VoiceOrganizationJobStatus::failed:
            // Without the flag a failed job stays as it is and the plan is none; with it the same
            // sources are enqueued anew.
            if (refreshFailedOrganization) break;
            return plan;
        default:
            return plan;
        }
    }
    // Reached with new input, with several blocking jobs to merge into one, or with a failed job
    // to refresh.
    plan.action = Plan::Action::enqueue;
    for (const VoiceOrganizationJob* job : blocking) plan.replacingJobIDs.append(job->request.jobID);
    return plan;
}

LocalTalkOrganizationQueue::LocalTalkOrganizationQueue(LocalTalkOrganizationFields fields) : m_fields(std::move(fields)) {}

void LocalTalkOrganizationQueue::ensureOwner() const {
    if (!m_fields.owner) throw CancelledError();
}

QCoro::Task<std::optional<VoiceOrganizationJob>> LocalTalkOrganizationQueue::queueOrganization() {
    co_await m_fields.refresh();
    ensureOwner();
    const Plan next = plan(m_fields.turns, m_fields.jobs, m_fields.refreshFailedOrganization);
    switch (next.action) {
    case Plan::Action::none:
        co_return std::nullopt;
    case Plan::Action::runExisting:
        co_return next.existing;
    case Plan::Action::enqueue:
        break;
    }
    const VoiceOrganizationContext built = co_await context(next.sourceIDs);
    ensureOwner();
    // Cleared after the context is built, so an error in gathering it leaves the request for a
    // refresh standing.
    m_fields.refreshFailedOrganization = false;
    auto enqueueing = [request = built.jobRequest(QUuid::createUuid().toString(QUuid::WithoutBraces)),
                       replacing = next.replacingJobIDs](LocalNotesStore& library) {
        return library.enqueueOrganizationJob(request, replacing);
    };
    QCoro::Task<VoiceOrganizationJob> enqueued =
        onOwnConnection(m_fields.writes, m_fields.libraryDirectory, std::move(enqueueing));
    VoiceOrganizationJob job = co_await std::move(enqueued);
    ensureOwner();
    co_await m_fields.refresh();
    co_return job;
}

QCoro::Task<VoiceOrganizationContext> LocalTalkOrganizationQueue::context(QStringList sourceIDs) {
    if (!m_fields.session) throw VoiceTalkError::missing();
    co_await m_fields.refresh();
    ensureOwner();
    // The reload may have cleared the conversation.
    if (!m_fields.session) throw VoiceTalkError::missing();
    // Assistant turns count here too. An empty list would pass all_of, hence the separate test
    // below, which also makes back() valid later.
    const bool settled = std::all_of(m_fields.turns.begin(), m_fields.turns.end(),
                                     [](const VoiceTalkTurn& turn) { return turn.state == VoiceTalkTurnState::finalized; });
    if (m_fields.turns.empty() || !settled)
        throw VoiceTalkError::invalid(
            QStringLiteral("Finish or recover the pending source before organizing this conversation."));
    const QSet<QString> wanted(sourceIDs.begin(), sourceIDs.end());
    // Texts follow the order of the turns, not that of sourceIDs, which the plan sorts by id.
    QStringList texts;
    for (const VoiceTalkTurn& turn : m_fields.turns)
        if (turn.transcript && wanted.contains(turn.id)) texts.append(turn.transcript->text);
    // Captures values, since the fields may be reloaded or their owner gone while the store works.
    auto building = [sessionID = m_fields.session->id, through = m_fields.turns.back().sequence, sourceIDs,
                     text = texts.join(QLatin1Char('\n')), jobs = m_fields.jobs](LocalNotesStore& library) {
        const QStringList candidates = library.talkNoteCandidates(sessionID, text, jobs);
        return library.organizationContext(sessionID, through, sourceIDs, candidates);
    };
    QCoro::Task<VoiceOrganizationContext> built =
        onOwnConnection(m_fields.writes, m_fields.libraryDirectory, std::move(building));
    co_return co_await std::move(built);
}

} // namespace vellora
