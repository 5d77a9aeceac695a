#pragma once

// The stored form of an organization job, kept by the job queue, and the
// completion record digested when a worker settles one.

#include "VelloraProduct/Store/StoredOrganizationRecords.h"
#include "VelloraSessionCore/VoiceOrganizationJob.h"

#include <QDateTime>

namespace vellora::store {

// One queued organization job as the queue stores it.
struct StoredOrganizationJob {
    qint64 schemaVersion = 1;
    VoiceOrganizationJobRequest request;
    QString batchID;
    VoiceInstructionRevision instructions;
    std::vector<VoiceTranscriptItem> sourceItems;
    VoiceOrganizationJobStatus status = VoiceOrganizationJobStatus::pending;
    qint64 attempt = 0;
    std::optional<QString> attemptToken;
    std::optional<QDateTime> leaseExpiresAt;
    std::optional<VoiceOrganizationProposal> proposal;
    std::optional<QString> noChangeExplanation;
    std::optional<QString> completionRequest;
    std::optional<VoiceOrganizationReceipt> receipt;
    std::optional<QString> failure;
    std::optional<QStringList> supersedes;
    QString createdAt;
    QString updatedAt;

    QJsonObject toJson() const;
    static StoredOrganizationJob fromJson(const QJsonValue& value);

    // What callers see: every field but schemaVersion, completionRequest and
    // supersedes, with the row's sequence.
    VoiceOrganizationJob publicValue(qint64 sequence) const;
};

// One completion of an organization job: exactly one of the two is present.
struct OrganizationJobCompletion {
    std::optional<VoiceOrganizationProposal> proposal;
    std::optional<QString> noChangeExplanation;

    QJsonObject toJson() const;
};

struct JobRow {
    qint64 sequence = 0;
    QString request;
    StoredOrganizationJob job;
};

} // namespace vellora::store
