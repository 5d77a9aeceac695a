/*
 * Converts a stored organization job to JSON and back, and copies it into the job value handed to
 * others. toJson() and fromJson() must agree on each key and its form: optional fields are left
 * out when unset, and a missing key reads back as unset. publicValue() takes the sequence from its
 * caller, because the record does not hold one.
 */
#include "VelloraProduct/Store/StoredOrganizationJob.h"

#include "VelloraSupport/RawValue.h"

#include <QJsonArray>

namespace vellora::store {

namespace {

// An empty string is a value and is written, so it stays distinct from unset.
void insertOptional(QJsonObject& object, const char* key, const std::optional<QString>& value) {
    if (value) object.insert(QLatin1String(key), *value);
}

// Treats an explicit null like a missing key, so the fromJson() of an optional part is called for
// neither.
std::optional<QJsonValue> present(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    return value;
}

} // namespace

QJsonObject StoredOrganizationJob::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("schemaVersion"), schemaVersion);
    object.insert(QStringLiteral("request"), request.toJson());
    object.insert(QStringLiteral("batchID"), batchID);
    object.insert(QStringLiteral("instructions"), instructions.toJson());
    object.insert(QStringLiteral("sourceItems"), record::toArray(sourceItems));
    object.insert(QStringLiteral("status"), rawValue(status));
    object.insert(QStringLiteral("attempt"), attempt);
    insertOptional(object, "attemptToken", attemptToken);
    if (leaseExpiresAt) {
        // Stored as a number of seconds, unlike the creation and update times, which are strings;
        // fromJson() depends on this form.
        object.insert(QStringLiteral("leaseExpiresAt"), record::secondsSinceReferenceDate(*leaseExpiresAt));
    }
    if (proposal) object.insert(QStringLiteral("proposal"), proposal->toJson());
    insertOptional(object, "noChangeExplanation", noChangeExplanation);
    insertOptional(object, "completionRequest", completionRequest);
    if (receipt) object.insert(QStringLiteral("receipt"), receipt->toJson());
    insertOptional(object, "failure", failure);
    // An empty list is written as [] and reads back as an empty list, not as unset.
    if (supersedes) object.insert(QStringLiteral("supersedes"), QJsonArray::fromStringList(*supersedes));
    object.insert(QStringLiteral("createdAt"), createdAt);
    object.insert(QStringLiteral("updatedAt"), updatedAt);
    return object;
}

// Fields are read one by one into a local job, so an error thrown on the way leaves no half-filled
// record with the caller.
StoredOrganizationJob StoredOrganizationJob::fromJson(const QJsonValue& value) {
    const QJsonObject object = record::object(value, QStringLiteral("job"));
    StoredOrganizationJob job;
    job.schemaVersion = record::integer(object, QStringLiteral("schemaVersion"));
    job.request = VoiceOrganizationJobRequest::fromJson(record::object(object, QStringLiteral("request")));
    job.batchID = record::string(object, QStringLiteral("batchID"));
    job.instructions = VoiceInstructionRevision::fromJson(record::object(object, QStringLiteral("instructions")));
    job.sourceItems = record::list<VoiceTranscriptItem>(object, QStringLiteral("sourceItems"),
                                                        [](const QJsonValue& v) { return VoiceTranscriptItem::fromJson(v); });
    job.status = record::enumeration<VoiceOrganizationJobStatus>(object, QStringLiteral("status"));
    job.attempt = record::integer(object, QStringLiteral("attempt"));
    job.attemptToken = record::optionalString(object, QStringLiteral("attemptToken"));
    if (auto lease = present(object, "leaseExpiresAt")) {
        if (!lease->isDouble()) throw DecodingError::typeMismatch(QStringLiteral("leaseExpiresAt"), "a number");
        job.leaseExpiresAt = record::dateFromReferenceSeconds(lease->toDouble());
    }
    if (auto proposal = present(object, "proposal")) job.proposal = VoiceOrganizationProposal::fromJson(*proposal);
    job.noChangeExplanation = record::optionalString(object, QStringLiteral("noChangeExplanation"));
    job.completionRequest = record::optionalString(object, QStringLiteral("completionRequest"));
    if (auto receipt = present(object, "receipt")) job.receipt = VoiceOrganizationReceipt::fromJson(*receipt);
    job.failure = record::optionalString(object, QStringLiteral("failure"));
    // Only presence is tested here; the list itself is read from the object again.
    if (present(object, "supersedes")) job.supersedes = record::strings(object, QStringLiteral("supersedes"));
    job.createdAt = record::string(object, QStringLiteral("createdAt"));
    job.updatedAt = record::string(object, QStringLiteral("updatedAt"));
    return job;
}

// Drops the schema version, `completionRequest` and `supersedes`, so code that needs these must
// keep the stored record. A field added to the record does not show up here until it is copied
// too.
VoiceOrganizationJob StoredOrganizationJob::publicValue(qint64 sequence) const {
    VoiceOrganizationJob job;
    job.sequence = sequence;
    job.request = request;
    job.batchID = batchID;
    job.instructions = instructions;
    job.sourceItems = sourceItems;
    job.status = status;
    job.attempt = attempt;
    job.attemptToken = attemptToken;
    job.leaseExpiresAt = leaseExpiresAt;
    job.proposal = proposal;
    job.noChangeExplanation = noChangeExplanation;
    job.receipt = receipt;
    job.failure = failure;
    job.createdAt = createdAt;
    job.updatedAt = updatedAt;
    return job;
}

// Keys are written only for the fields set, so with neither set the result is an empty object.
QJsonObject OrganizationJobCompletion::toJson() const {
    QJsonObject object;
    if (proposal) object.insert(QStringLiteral("proposal"), proposal->toJson());
    if (noChangeExplanation) object.insert(QStringLiteral("noChangeExplanation"), *noChangeExplanation);
    return object;
}

} // namespace vellora::store
