/*
 * Reads session records from JSON, either one in an envelope or a page of them. Both outer readers
 * hand the inner objects to CloudVoiceSession::fromJson, so a session needs the same keys wherever
 * it appears. Values are stored as they come; the operation that sent the request compares them
 * with what it asked.
 */
#include "VelloraRecordVoiceIntegration/CloudVoiceSession.h"

#include "VelloraSupport/RecordJson.h"

namespace vellora {

CloudVoiceSession CloudVoiceSession::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("session"));
    CloudVoiceSession session;
    session.id = record::string(o, QStringLiteral("id"));
    // Lookup is case-sensitive: the JSON key ends in "Id", while the client's own parameter is
    // spelled operationID.
    session.operationId = record::string(o, QStringLiteral("operationId"));
    session.mode = record::string(o, QStringLiteral("mode"));
    session.language = record::string(o, QStringLiteral("language"));
    session.instructions = record::string(o, QStringLiteral("instructions"));
    session.state = record::string(o, QStringLiteral("state"));
    session.revision = record::integer(o, QStringLiteral("revision"));
    session.eventSequence = record::integer(o, QStringLiteral("eventSequence"));
    session.sourceBytes = record::integer(o, QStringLiteral("sourceBytes"));
    session.sourceSamples = record::integer(o, QStringLiteral("sourceSamples"));
    session.createdAt = record::string(o, QStringLiteral("createdAt"));
    session.updatedAt = record::string(o, QStringLiteral("updatedAt"));
    return session;
}

CloudVoiceSessionEnvelope CloudVoiceSessionEnvelope::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("envelope"));
    // The inner object is passed on as a value, so the session reader runs its own object check on
    // it.
    return CloudVoiceSessionEnvelope{CloudVoiceSession::fromJson(record::object(o, QStringLiteral("session")))};
}

CloudVoiceSessionPage CloudVoiceSessionPage::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("page"));
    CloudVoiceSessionPage page;
    page.sessions = record::list<CloudVoiceSession>(o, QStringLiteral("sessions"), &CloudVoiceSession::fromJson);
    // Whether cursor and hasMore agree is not tested here; CloudVoiceClient::sessions refuses a
    // page where they do not.
    page.cursor = record::optionalString(o, QStringLiteral("cursor"));
    page.hasMore = record::boolean(o, QStringLiteral("hasMore"));
    return page;
}

} // namespace vellora
