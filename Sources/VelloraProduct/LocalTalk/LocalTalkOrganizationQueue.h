#pragma once

#include "VelloraSessionCore/VoiceOrganizationContext.h"
#include "VelloraSessionCore/VoiceOrganizationJob.h"
#include "VelloraSessionCore/VoiceSession.h"
#include "VelloraSessionCore/VoiceTalkTurn.h"

#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace vellora {

class LocalNotesStore;

// The coordinator's fields that organizing a conversation reads and writes,
// held by reference: `refresh` reloads the first three from the store, and
// the queue reads them again afterwards.
struct LocalTalkOrganizationFields {
    const std::optional<VoiceSession>& session;
    const std::vector<VoiceTalkTurn>& turns; // ascending sequence
    const std::vector<VoiceOrganizationJob>& jobs;
    bool& refreshFailedOrganization;
    LocalNotesStore& store;
    std::function<void()> refresh; // throws what the reload throws
};

// Decides what the next organization job of a local conversation covers,
// gathers its context and enqueues it. Main thread; the store calls are
// synchronous.
class LocalTalkOrganizationQueue {
public:
    // What queueing would do with these turns and jobs.
    struct Plan {
        enum class Action { none, runExisting, enqueue };
        Action action = Action::none;
        // Sorted; for `enqueue` the sources of the new job.
        QStringList sourceIDs;
        // For `enqueue`: the blocking jobs it replaces, in the order of jobs.
        QStringList replacingJobIDs;
        // For `runExisting`: the one open job that already covers every source.
        std::optional<VoiceOrganizationJob> existing;
    };
    static Plan plan(const std::vector<VoiceTalkTurn>& turns, const std::vector<VoiceOrganizationJob>& jobs,
                     bool refreshFailedOrganization);

    explicit LocalTalkOrganizationQueue(LocalTalkOrganizationFields fields);

    // The job to run, or none: refreshes, plans, and for a new job builds its
    // context, clears `refreshFailedOrganization`, enqueues it (replacing the
    // blocking jobs) and refreshes again. Throws the refresh's, the
    // context's and the store's errors; nothing is enqueued before the
    // context is built.
    std::optional<VoiceOrganizationJob> queueOrganization();

    // The organization context of these source turns. Throws VoiceTalkError
    // (no session; a turn not finalized) and the store's errors.
    VoiceOrganizationContext context(const QStringList& sourceIDs);

private:
    LocalTalkOrganizationFields m_fields;
};

} // namespace vellora
