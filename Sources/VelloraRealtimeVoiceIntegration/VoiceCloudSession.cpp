/*
 * Decodes the service's answers about a billed voice session: openings, holds, renewals and close
 * receipts. Openings, renewals and receipts hand their nested "session" object to
 * VoiceCloudSession::fromJson, so one bad required field in the session fails the whole answer
 * with DecodingError. Optional fields stay empty when absent, which keeps "not reported" apart
 * from zero. Timestamps are kept as text and parsed on request; only the hold insists on a
 * readable date while decoding.
 */
#include "VelloraRealtimeVoiceIntegration/VoiceCloudSession.h"

#include "VelloraRealtimeVoiceIntegration/RealtimeVoiceJson.h"
#include "VelloraRealtimeVoiceIntegration/TranscriptionServerEvent.h"
#include "VelloraSupport/InternetDateTime.h"

namespace vellora {

using namespace Qt::StringLiterals;

// Empty when the text cannot be parsed. VoiceCloudSession::fromJson takes any string for mintedAt
// and expiresAt, so a decoded session does not guarantee an instant here or in expiry().
std::optional<QDateTime> VoiceCloudSession::minted() const { return InternetDateTime::parseServiceTimestamp(mintedAt); }
std::optional<QDateTime> VoiceCloudSession::expiry() const { return InternetDateTime::parseServiceTimestamp(expiresAt); }

VoiceCloudSession VoiceCloudSession::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, u"session"_s);
    VoiceCloudSession s;
    s.id = record::string(o, u"id"_s);
    s.kind = record::string(o, u"kind"_s);
    s.model = record::string(o, u"model"_s);
    s.transport = record::optionalString(o, u"transport"_s);
    s.state = record::string(o, u"state"_s);
    s.providerSessionId = record::optionalString(o, u"providerSessionId"_s);
    s.mintedAt = record::string(o, u"mintedAt"_s);
    s.expiresAt = record::string(o, u"expiresAt"_s);
    s.reservedSeconds = record::integer(o, u"reservedSeconds"_s);
    s.reservedCredits = record::integer(o, u"reservedCredits"_s);
    s.creditsPerMinute = record::integer(o, u"creditsPerMinute"_s);
    // These three durations are read as doubles and may carry a fraction, while the billed figures
    // after them must be whole numbers.
    s.reportedSeconds = realtime::optionalNumber(o, u"reportedSeconds"_s);
    s.providerSeconds = realtime::optionalNumber(o, u"providerSeconds"_s);
    s.serverSeconds = realtime::optionalNumber(o, u"serverSeconds"_s);
    s.billedSeconds = record::optionalInteger(o, u"billedSeconds"_s);
    s.billedCredits = record::optionalInteger(o, u"billedCredits"_s);
    s.settlement = record::optionalString(o, u"settlement"_s);
    s.closeReason = record::optionalString(o, u"closeReason"_s);
    s.providerCloseReason = record::optionalString(o, u"providerCloseReason"_s);
    s.hangup = record::optionalString(o, u"hangup"_s);
    s.closedAt = record::optionalString(o, u"closedAt"_s);
    s.talkPolicy = realtime::optionalRecord<VoiceCloudTalkPolicy>(o, u"talkPolicy"_s, VoiceCloudTalkPolicy::fromJson);
    s.holdVersion = record::optionalInteger(o, u"holdVersion"_s);
    return s;
}

VoiceCloudLiveConnection VoiceCloudLiveConnection::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, u"connection"_s);
    const QJsonObject t = record::object(o, u"toolCall"_s);
    // The values are matched to the members by position, not by name. Neighbours share a type, so
    // swapping two of them, here or in the struct, still compiles and silently exchanges their
    // meaning.
    return VoiceCloudLiveConnection{
        record::string(o, u"transport"_s),
        record::string(o, u"dataChannel"_s),
        record::strings(o, u"allowedClientEvents"_s),
        record::strings(o, u"serverEvents"_s),
        ToolCall{record::string(t, u"envelope"_s), record::string(t, u"item"_s), record::string(t, u"itemType"_s),
                 record::string(t, u"relay"_s), record::string(t, u"submit"_s), record::string(t, u"continue"_s)},
    };
}

VoiceCloudLiveOpening VoiceCloudLiveOpening::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, u"opening"_s);
    VoiceCloudLiveOpening r;
    r.session = VoiceCloudSession::fromJson(record::object(o, u"session"_s));
    r.sdp = record::optionalString(o, u"sdp"_s);
    r.connection = realtime::optionalRecord<VoiceCloudLiveConnection>(o, u"connection"_s, VoiceCloudLiveConnection::fromJson);
    // Unlike sdp, connection and balance, the tool list is required: an opening without tools has
    // to send an empty array.
    r.tools = record::strings(o, u"tools"_s);
    r.balance = record::optionalInteger(o, u"balance"_s);
    r.replayed = record::boolean(o, u"replayed"_s);
    return r;
}

QSet<QString> VoiceCloudTranscriptionConnection::allowedClientEventTypes() const {
    QSet<QString> types;
    if (clientEvents)
        for (const auto& [role, type] : *clientEvents) types.insert(type);
    // A missing map and an empty one end up here alike, so an opening that lists no client events
    // still permits the standard transcription commands instead of blocking them.
    if (types.isEmpty()) return TranscriptionClientEvent::allowed();
    return types;
}

VoiceCloudTranscriptionConnection VoiceCloudTranscriptionConnection::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, u"connection"_s);
    VoiceCloudTranscriptionConnection c;
    c.transport = record::string(o, u"transport"_s);
    c.dataChannel = record::optionalString(o, u"dataChannel"_s);
    // An empty audio object still yields an Audio with its four fields empty, which differs from
    // having no audio at all.
    c.audio = realtime::optionalRecord<Audio>(o, u"audio"_s, [](const QJsonObject& a) {
        return Audio{record::optionalString(a, u"type"_s), record::optionalInteger(a, u"rate"_s),
                     record::optionalInteger(a, u"channels"_s), record::optionalString(a, u"encoding"_s)};
    });
    c.clientEvents = realtime::optionalTextMap(o, u"clientEvents"_s);
    c.serverEvents = realtime::optionalTextMap(o, u"serverEvents"_s);
    return c;
}

bool VoiceCloudTranscriptionOpening::isBrokered() const {
    // Either record can rule brokering out, and the connection is asked first. A connection with
    // another transport does not settle it: the session may still name "client_secret" and make
    // the result false. With neither transport given, the result is true.
    if (connection && connection->transport == u"client_secret") return false;
    return !(session.transport && *session.transport == u"client_secret");
}

VoiceCloudTranscriptionOpening VoiceCloudTranscriptionOpening::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, u"opening"_s);
    VoiceCloudTranscriptionOpening r;
    r.session = VoiceCloudSession::fromJson(record::object(o, u"session"_s));
    r.sdp = record::optionalString(o, u"sdp"_s);
    r.connection = realtime::optionalRecord<VoiceCloudTranscriptionConnection>(o, u"connection"_s,
                                                                               VoiceCloudTranscriptionConnection::fromJson);
    r.balance = record::optionalInteger(o, u"balance"_s);
    r.replayed = record::boolean(o, u"replayed"_s);
    return r;
}

std::optional<QDateTime> VoiceCloudSessionHold::end() const { return InternetDateTime::parseServiceTimestamp(endsAt); }

VoiceCloudSessionHold VoiceCloudSessionHold::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, u"session"_s);
    VoiceCloudSessionHold h{record::string(o, u"endsAt"_s), record::integer(o, u"holdCredits"_s),
                            record::integer(o, u"billedCreditsIfClosedNow"_s), record::optionalInteger(o, u"holdVersion"_s)};
    // Parsing the date here means that end() has a value for a hold that came through fromJson;
    // one filled in by hand has no such promise. Zero credits are accepted, and holdVersion is not
    // checked.
    if (!h.end() || h.holdCredits < 0 || h.billedCreditsIfClosedNow < 0)
        throw DecodingError::dataCorrupted(u"The session's live hold is not a date and two counts."_s);
    return h;
}

VoiceCloudCloseReceipt VoiceCloudCloseReceipt::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, u"receipt"_s);
    // Initialized by position, like the renewal below. balanceAfter may be absent, whereas a
    // renewal must state its balance.
    return VoiceCloudCloseReceipt{VoiceCloudSession::fromJson(record::object(o, u"session"_s)),
                                  record::optionalInteger(o, u"balanceAfter"_s), record::boolean(o, u"replayed"_s)};
}

VoiceCloudRenewal VoiceCloudRenewal::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, u"renewal"_s);
    // An answer with renewed false is a valid one and still brings the session and balance; it
    // does not throw.
    return VoiceCloudRenewal{VoiceCloudSession::fromJson(record::object(o, u"session"_s)), record::boolean(o, u"renewed"_s),
                             record::integer(o, u"balance"_s)};
}

} // namespace vellora
