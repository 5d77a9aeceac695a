/*
 * Reads the full state of one session from a single JSON object. The session and the list of
 * sources are required, while job, transcript and record result may be absent and go through one
 * shared helper. Agreement between the parts, such as a transcript naming the same session, is
 * left to CloudVoiceClient::snapshot.
 */
#include "VelloraRecordVoiceIntegration/CloudVoiceSnapshot.h"

#include "VelloraSupport/RecordJson.h"

namespace vellora {
namespace {

template <typename Record>
std::optional<Record> optionalRecord(const QJsonObject& o, const QString& key) {
    // Absent and damaged are kept apart: an absent record gives nullopt, but one that is there and
    // does not parse throws and fails the whole snapshot.
    if (const auto value = record::optionalObject(o, key)) return Record::fromJson(*value);
    return std::nullopt;
}

} // namespace

CloudVoiceJob CloudVoiceJob::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("job"));
    CloudVoiceJob job;
    job.state = record::string(o, QStringLiteral("state"));
    job.billingState = record::string(o, QStringLiteral("billingState"));
    job.lastError = record::optionalString(o, QStringLiteral("lastError"));
    job.attempts = record::integer(o, QStringLiteral("attempts"));
    job.admissionGeneration = record::integer(o, QStringLiteral("admissionGeneration"));
    job.admissionExpiresAt = record::optionalString(o, QStringLiteral("admissionExpiresAt"));
    job.resumable = record::boolean(o, QStringLiteral("resumable"));
    job.resumeStatus = record::string(o, QStringLiteral("resumeStatus"));
    return job;
}

CloudVoiceTranscript CloudVoiceTranscript::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("transcript"));
    // Filled by position with three strings, so a swapped pair would compile and go unnoticed. The
    // key is sessionId here, unlike the sessionID of the history records.
    return CloudVoiceTranscript{record::string(o, QStringLiteral("sessionId")), record::string(o, QStringLiteral("text")),
                                record::string(o, QStringLiteral("sha256"))};
}

CloudRecordResult CloudRecordResult::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("recordResult"));
    // The notes are taken as listed; CloudVoiceClient::snapshot applies the limit of 16 and
    // refuses duplicates.
    return CloudRecordResult{record::string(o, QStringLiteral("disposition")), record::string(o, QStringLiteral("batchID")),
                             record::strings(o, QStringLiteral("noteIDs")), record::boolean(o, QStringLiteral("undone"))};
}

CloudVoiceSnapshot CloudVoiceSnapshot::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("snapshot"));
    CloudVoiceSnapshot snapshot;
    snapshot.session = CloudVoiceSession::fromJson(record::object(o, QStringLiteral("session")));
    snapshot.sources = record::list<CloudVoiceSource>(o, QStringLiteral("sources"), &CloudVoiceSource::fromJson);
    snapshot.job = optionalRecord<CloudVoiceJob>(o, QStringLiteral("job"));
    snapshot.transcript = optionalRecord<CloudVoiceTranscript>(o, QStringLiteral("transcript"));
    snapshot.recordResult = optionalRecord<CloudRecordResult>(o, QStringLiteral("recordResult"));
    return snapshot;
}

} // namespace vellora
