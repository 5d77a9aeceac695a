#pragma once

#include "VelloraSupport/SharedTask.h"
#include "VelloraSessionCore/VoiceOrganizationJob.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace vellora {

class LocalNotesStore;
class VoiceContext;

// Runs one queued organization job of the library on this computer at a
// time: claims it under a 120-second lease, checks that its context is
// unchanged since it was queued, asks the injected generator for a decision
// and completes the job in the store (applied at once or kept for review,
// as the job's instructions say). A cancelled run hands the job back to the
// queue; any other failure marks it failed with a short reason. Nothing in
// the application constructs one. Main thread only; the job task holds
// neither the worker nor the notes model, so releasing the worker cancels
// nothing.
class LocalOrganizationWorker {
public:
    // The text generator: system prompt and model input to the reply text.
    // It may end early with CancelledError once the stop is requested.
    using Generator = std::function<QCoro::Task<QString>(QString systemPrompt, QString modelInput, std::stop_token)>;
    // The edit guard run before changes are completed or approved.
    using CommitGuard = std::function<void(const QSet<QString>& noteIDs)>;

    static constexpr double leaseSeconds = 120;

    // `store` must outlive every job the worker starts.
    LocalOrganizationWorker(LocalNotesStore& store, Generator generate, CommitGuard guardCommit);
    // The notes model's store and edit guard, the model held weakly: once
    // it is gone the guard (and the store) refuse as a cancelled job.
    LocalOrganizationWorker(VoiceContext& context, Generator generate);

    const std::optional<QString>& activeJobID() const noexcept { return m_state->activeJobID; }

    // Runs the job; the job as the store left it, or none when it could not
    // be claimed. Throws LocalOrganizationWorkerError::busy while a job runs,
    // CancelledError when `caller` stops (passed on to the job), and the
    // job's own error.
    QCoro::Task<std::optional<VoiceOrganizationJob>> run(QString id, std::stop_token caller = {});
    // Cancels the running job and completes once it has ended.
    QCoro::Task<> interrupt();
    // Applies a job waiting for review, reading and writing it on
    // connections of their own; throws the store's or the guard's error
    // with nothing stored.
    QCoro::Task<VoiceOrganizationJob> approve(QString id);

private:
    using StoreAccess = std::function<LocalNotesStore*()>;
    using JobTask = SharedTask<std::optional<VoiceOrganizationJob>>;
    struct Run {
        QUuid identity;
        std::stop_source stop;
        JobTask task;
    };
    // The run bookkeeping, shared with the waits of run() and interrupt().
    struct State {
        std::optional<QString> activeJobID;
        std::optional<Run> run;
        void clearRun(const QUuid& identity);
    };
    struct Job {
        StoreAccess store;
        Generator generate;
        CommitGuard guardCommit;
        QString id;
        std::stop_token stop;
    };

    LocalOrganizationWorker(StoreAccess store, Generator generate, CommitGuard guardCommit);
    static QCoro::Task<std::optional<VoiceOrganizationJob>> procedure(Job job);
    static LocalNotesStore& storeOf(const StoreAccess& access);

    StoreAccess m_store;
    Generator m_generate;
    CommitGuard m_guardCommit;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace vellora
