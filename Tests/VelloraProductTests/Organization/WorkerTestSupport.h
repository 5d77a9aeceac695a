/*
 * Stores one note and one conversation for a test, queues organization jobs against them, and
 * makes the generators and commit guard that a worker is given. Those callables capture the
 * fixture, so it must outlive them: they read its switches and write its counters. A test steers a
 * run through released, duringGeneration and guardRefusal, then reads generated, lastInput and
 * guarded to learn what happened.
 */
#pragma once

#include "OrganizationTestSupport.h"

#include "VelloraProduct/Models/Organization/LocalOrganizationWorker.h"
#include "VelloraSessionCore/VoiceOrganizationJob.h"
#include "VelloraSessionCore/VoiceOrganizationContext.h"
#include "VelloraSessionCore/VoiceOrganizationError.h"
#include "VelloraSupport/CanonicalJson.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

namespace vellora::test {

// A queued job of a local conversation over one note, and generators that
// answer, throw or block.
class WorkerFixture : public OrganizationFixture {
public:
    void SetUp() override {
        OrganizationFixture::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the
        // store calls below would still run.
        if (IsSkipped()) return;
        target = store(QStringLiteral("Groceries"), QStringLiteral("eggs"), {QStringLiteral("home")});
        session = conversation();
    }

    VoiceOrganizationJob enqueue(const QString& id = QStringLiteral("job-1")) {
        VoiceOrganizationJobRequest request;
        request.jobID = id;
        request.sessionID = session.id;
        request.instructionRevision = session.instructionRevision;
        request.sourceItemIDs = {itemID(0)};
        request.throughSequence = 1;
        // Read again instead of using target, so a job queued after an edit carries the note's
        // current revision and text.
        const notes::Note current = stored(target.id);
        request.notes = {
            VoiceOrganizationReadNote{current.id, current.revision, current.title, current.bodyMarkdown, current.labels}};
        return library().enqueueOrganizationJob(request, {});
    }

    // The reply that appends `text` to the target note.
    QString appendReply(const QString& text = QStringLiteral("milk")) {
        const notes::Note current = stored(target.id);
        const VoiceOrganizationProposal proposal(
            {VoiceNoteOperation::append(QStringLiteral("o1"), current.id, current.revision, text)});
        return QString::fromUtf8(json::canonical(proposal.toJson()));
    }
    static QString noChangeReply(const QString& reason) {
        QJsonObject reply{{QStringLiteral("schemaVersion"), 1}, {QStringLiteral("noChangeReason"), reason}};
        return QString::fromUtf8(json::canonical(reply));
    }

    // Answers `reply`, counting its calls.
    LocalOrganizationWorker::Generator answering(QString reply) {
        // The captures live in the closure, not in the coroutine's frame, so the generator must
        // stay alive until its task has finished.
        return [this, reply](QString, QString input, std::stop_token) -> QCoro::Task<QString> {
            ++generated;
            lastInput = input;
            const QString copy = reply; // returning the capture would move from it
            co_return copy;
        };
    }
    // Waits until release() (or never), ignoring its stop unless `honourStop`.
    LocalOrganizationWorker::Generator blocking(QString reply, bool honourStop = false) {
        return [this, reply, honourStop](QString, QString, std::stop_token stop) -> QCoro::Task<QString> {
            ++generated;
            while (!released) {
                // The stop is looked at only while waiting; once released is true, the reply is
                // given even if a stop was requested.
                if (honourStop && stop.stop_requested()) throw CancelledError();
                QTimer tick;
                tick.setSingleShot(true);
                tick.start(std::chrono::milliseconds(5));
                co_await tick;
            }
            if (duringGeneration) duringGeneration();
            const QString copy = reply; // returning the capture would move from it
            co_return copy;
        };
    }

    LocalOrganizationWorker::CommitGuard recordingGuard() {
        return [this](const QSet<QString>& ids) {
            // Recorded before the refusal below, so a refused commit is listed too.
            guarded.push_back(ids);
            if (guardRefusal) throw VoiceOrganizationError::conflict(*guardRefusal);
        };
    }

    VoiceOrganizationJob job(const QString& id = QStringLiteral("job-1")) { return library().organizationJob(id); }

    // Moves the stored lease end of `id` back by `seconds`.
    void ageLease(const QString& id, int seconds) {
        // Only the stored payload changes: a lease end of 1000 aged by 60 becomes 940.
        execSql(QStringLiteral("UPDATE voice_organization_jobs SET payload = json_set(payload, '$.leaseExpiresAt', "
                               "json_extract(payload, '$.leaseExpiresAt') - %1) WHERE job_id = '%2'")
                    .arg(seconds)
                    .arg(id));
    }

    notes::Note target;
    VoiceSession session;
    int generated = 0;
    QString lastInput;
    bool released = false;
    std::function<void()> duringGeneration;
    std::vector<QSet<QString>> guarded;
    // Unset lets a commit pass; a set value, even an empty string, makes the guard throw a
    // conflict.
    std::optional<QString> guardRefusal;
};

} // namespace vellora::test
