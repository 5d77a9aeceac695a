#pragma once

#include "VelloraSupport/RawValue.h"
#include "VelloraSessionCore/VoiceInstructionRevision.h"
#include "VelloraSessionCore/VoiceOrganizationProposal.h"
#include "VelloraSessionCore/VoiceOrganizationReceipt.h"
#include "VelloraSessionCore/VoiceTranscriptItem.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vellora {

// One note exactly as it was read into a job's context.
struct VoiceOrganizationReadNote {
    QString noteID;
    qint64 revision = 0;
    QString title;
    QString body;
    QStringList labels;

    QJsonObject toJson() const;
    static VoiceOrganizationReadNote fromJson(const QJsonValue& value);

    friend bool operator==(const VoiceOrganizationReadNote& a, const VoiceOrganizationReadNote& b);
};

// What an organization job is asked to do.
struct VoiceOrganizationJobRequest {
    QString jobID;
    QString sessionID;
    QString instructionRevision;
    QStringList sourceItemIDs;
    qint64 throughSequence = 0;
    std::vector<VoiceOrganizationReadNote> notes;

    // Checks identities, bounds and the size of the request's JSON; fails
    // with VoiceOrganizationError (identities) or VoiceOrganizationJobError.
    void validate() const;

    // The same request with sourceItemIDs sorted by their UTF-8 bytes and
    // notes by noteID (Unicode scalar order of the composed forms); both
    // sorts are stable. The queue stores and digests this form.
    VoiceOrganizationJobRequest canonical() const;

    QJsonObject toJson() const;
    // Throws DecodingError.
    static VoiceOrganizationJobRequest fromJson(const QJsonValue& value);

    friend bool operator==(const VoiceOrganizationJobRequest& a, const VoiceOrganizationJobRequest& b);
};

enum class VoiceOrganizationJobStatus { pending, running, review, committed, noChange, cancelled, failed };

template <>
struct RawValues<VoiceOrganizationJobStatus> {
    static constexpr std::pair<VoiceOrganizationJobStatus, const char*> cases[] = {
        {VoiceOrganizationJobStatus::pending, "pending"},   {VoiceOrganizationJobStatus::running, "running"},
        {VoiceOrganizationJobStatus::review, "review"},     {VoiceOrganizationJobStatus::committed, "committed"},
        {VoiceOrganizationJobStatus::noChange, "noChange"}, {VoiceOrganizationJobStatus::cancelled, "cancelled"},
        {VoiceOrganizationJobStatus::failed, "failed"},
    };
};

// True for committed, noChange and cancelled; a failed job can be retried.
bool isFinal(VoiceOrganizationJobStatus status) noexcept;

// The public view of one queued job; its identity is request.jobID.
struct VoiceOrganizationJob {
    qint64 sequence = 0;
    VoiceOrganizationJobRequest request;
    QString batchID;
    VoiceInstructionRevision instructions;
    std::vector<VoiceTranscriptItem> sourceItems;
    VoiceOrganizationJobStatus status = VoiceOrganizationJobStatus::pending;
    qint64 attempt = 0;
    std::optional<QString> attemptToken;
    // Written as seconds since 2001-01-01 00:00:00 UTC, kept to the
    // millisecond.
    std::optional<QDateTime> leaseExpiresAt;
    std::optional<VoiceOrganizationProposal> proposal;
    std::optional<QString> noChangeExplanation;
    std::optional<VoiceOrganizationReceipt> receipt;
    std::optional<QString> failure;
    QString createdAt;
    QString updatedAt;

    const QString& id() const noexcept { return request.jobID; }

    QJsonObject toJson() const;
    // Throws DecodingError; a nested proposal is validated and may fail with
    // VoiceOrganizationError.
    static VoiceOrganizationJob fromJson(const QJsonValue& value);

    friend bool operator==(const VoiceOrganizationJob& a, const VoiceOrganizationJob& b);
};

// A job claimed by a worker, with the token it must present to complete or
// release this attempt.
struct VoiceOrganizationJobLease {
    VoiceOrganizationJob job;
    QString attemptToken;
    QDateTime expiresAt;
};

} // namespace vellora
