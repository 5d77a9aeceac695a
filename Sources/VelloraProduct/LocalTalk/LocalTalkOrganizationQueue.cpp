/*
 * Turns the finished turns of a conversation into at most one organization job at a time. The
 * static plan decides from turns and jobs alone whether to do nothing, hand back an open job or
 * make a new one; queueOrganization carries that out against the store. It refreshes before
 * planning, and context refreshes again before reading the turns, because the fields are
 * references whose contents the reload replaces.
 */
#include "VelloraProduct/LocalTalk/LocalTalkOrganizationQueue.h"

#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraSessionCore/VoiceTalkError.h"

#include <QSet>
#include <QUuid>
#include <algorithm>

namespace vellora {

namespace {

// A blocking job still has a claim on its sources: it is open, waits for review or has failed. The
// other statuses are settled, and their sources count as dealt with.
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
            // Cancelled and no-change jobs land here too, so their turns are not offered again as
            // candidates.
            covered.unite(QSet<QString>(sources.begin(), sources.end()));
        }
    }
    QSet<QString> candidates;
    for (const VoiceTalkTurn& turn : turns)
        if (turn.kind != VoiceTalkTurnKind::assistant && turn.state == VoiceTalkTurnState::finalized && hasVisibleTranscript(turn)
            && !covered.contains(turn.id))
            candidates.insert(turn.id);

    Plan plan;
    QSet<QString> sources = candidates;
    // Sources of blocking jobs are carried along, since a new job replaces those jobs and has to
    // take over their work. With a pending job on t1 and a new finalized turn t2, the result is t1
    // and t2, and the pending job is replaced.
    sources.unite(blocked);
    plan.sourceIDs = QStringList(sources.begin(), sources.end());
    std::sort(plan.sourceIDs.begin(), plan.sourceIDs.end());
    if (plan.sourceIDs.isEmpty()) return plan;

    // True as well when there are no candidates, which leaves just the blocking jobs to decide on.
    const bool allBlocked =
        std::all_of(candidates.begin(), candidates.end(), [&](const QString& id) { return blocked.contains(id); });
    // Two or more blocking jobs skip this branch and are merged into one new job, even when they
    // already cover every candidate.
    if (allBlocked && blocking.size() == 1) {
        const VoiceOrganizationJob& only = *blocking.front();
        switch (only.status) {
        case VoiceOrganizationJobStatus::pending:
        case VoiceOrganizationJobStatus::running:
            plan.action = Plan::Action::runExisting;
            plan.existing = only;
            return plan;
        case VoiceOrganizationJobStatus::failed:
            // A failed job is replaced only on request; otherwise the plan stays at none, so the
            // same failure is not queued again by each call.
            if (refreshFailedOrganization) break;
            return plan;
        // A job in review ends here with no action until its status changes or a turn outside it
        // is finalized.
        default:
            return plan;
        }
    }
    plan.action = Plan::Action::enqueue;
    for (const VoiceOrganizationJob* job : blocking) plan.replacingJobIDs.append(job->request.jobID);
    return plan;
}

LocalTalkOrganizationQueue::LocalTalkOrganizationQueue(LocalTalkOrganizationFields fields) : m_fields(std::move(fields)) {}

std::optional<VoiceOrganizationJob> LocalTalkOrganizationQueue::queueOrganization() {
    m_fields.refresh();
    const Plan next = plan(m_fields.turns, m_fields.jobs, m_fields.refreshFailedOrganization);
    switch (next.action) {
    case Plan::Action::none:
        return std::nullopt;
    case Plan::Action::runExisting:
        return next.existing;
    case Plan::Action::enqueue:
        break;
    }
    const VoiceOrganizationContext built = context(next.sourceIDs);
    // Cleared after the context is built, so a throw from context() keeps the request for a later
    // call.
    m_fields.refreshFailedOrganization = false;
    const VoiceOrganizationJobRequest request = built.jobRequest(QUuid::createUuid().toString(QUuid::WithoutBraces));
    VoiceOrganizationJob job = m_fields.store.enqueueOrganizationJob(request, next.replacingJobIDs);
    m_fields.refresh();
    return job;
}

VoiceOrganizationContext LocalTalkOrganizationQueue::context(const QStringList& sourceIDs) {
    if (!m_fields.session) throw VoiceTalkError::missing();
    m_fields.refresh();
    // The reload may have cleared the conversation.
    if (!m_fields.session) throw VoiceTalkError::missing();
    // Every turn must be finalized, not just the wanted ones, because the context reaches up to
    // the last turn's sequence.
    const bool settled = std::all_of(m_fields.turns.begin(), m_fields.turns.end(),
                                     [](const VoiceTalkTurn& turn) { return turn.state == VoiceTalkTurnState::finalized; });
    if (m_fields.turns.empty() || !settled)
        throw VoiceTalkError::invalid(
            QStringLiteral("Finish or recover the pending source before organizing this conversation."));
    const QSet<QString> wanted(sourceIDs.begin(), sourceIDs.end());
    QStringList texts;
    for (const VoiceTalkTurn& turn : m_fields.turns)
        if (turn.transcript && wanted.contains(turn.id)) texts.append(turn.transcript->text);
    const QString sessionID = m_fields.session->id;
    const QStringList candidates = m_fields.store.talkNoteCandidates(sessionID, texts.join(QLatin1Char('\n')), m_fields.jobs);
    // The emptiness check above makes back() valid, and ascending order makes it the highest
    // sequence.
    return m_fields.store.organizationContext(sessionID, m_fields.turns.back().sequence, sourceIDs, candidates);
}

} // namespace vellora
