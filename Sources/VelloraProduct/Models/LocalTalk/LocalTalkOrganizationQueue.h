#pragma once

#include "VelloraSessionCore/VoiceOrganizationContext.h"
#include "VelloraSessionCore/VoiceOrganizationJob.h"
#include "VelloraSessionCore/VoiceSession.h"
#include "VelloraSessionCore/VoiceTalkTurn.h"

#include <QPointer>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>
#include <vector>

namespace vellora {

class SerialQueue;

// The coordinator's fields that organizing a conversation reads and writes,
// held by reference while `owner` lives: `refresh` reloads the first three
// from the store, and the queue reads them again afterwards.
struct LocalTalkOrganizationFields {
    const std::optional<VoiceSession>& session;
    const std::vector<VoiceTalkTurn>& turns; // ascending sequence
    const std::vector<VoiceOrganizationJob>& jobs;
    bool& refreshFailedOrganization;
    QPointer<const QObject> owner;
    // The library's folder, and the queue its work runs on, in order, each
    // job on a connection of its own.
    QString libraryDirectory;
    SerialQueue& writes;
    std::function<QCoro::Task<>()> refresh; // throws what the reload throws
};

// Decides what the next organization job of a local conversation covers,
// gathers its context and enqueues it. Main thread; the store's work runs
// beside it. Once the owner is gone a step throws CancelledError.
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
    QCoro::Task<std::optional<VoiceOrganizationJob>> queueOrganization();

    // The organization context of these source turns. Throws VoiceTalkError
    // (no session; a turn not finalized) and the store's errors.
    QCoro::Task<VoiceOrganizationContext> context(QStringList sourceIDs);

private:
    // Throws CancelledError once the fields' owner is gone.
    void ensureOwner() const;

    LocalTalkOrganizationFields m_fields;
};

} // namespace vellora
