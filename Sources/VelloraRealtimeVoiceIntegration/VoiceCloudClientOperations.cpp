// The nine operations of the realtime voice client: argument checks, bodies
// in declaration order, answer checks.

#include "VelloraRealtimeVoiceIntegration/VoiceCloudClient.h"

#include "VelloraRealtimeVoiceIntegration/RealtimeVoiceJson.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudRequestRules.h"
#include "VelloraSupport/CanonicalJson.h"
#include "VelloraSupport/Utf8.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>

namespace vellora {

using namespace Qt::StringLiterals;
using voicecloud::Call;
using voicecloud::Pipeline;

namespace {

// Sizes are UTF-8 bytes, not QString lengths. The instruction bound also covers the transcription
// prompt.
constexpr qsizetype maximumSdpBytes = 65'536;
constexpr qsizetype maximumInstructionBytes = 4'000;
constexpr qsizetype maximumArgumentBytes = 131'072;
constexpr qsizetype maximumOutputBytes = 1'048'576;
constexpr std::size_t maximumResumeTurns = 128;
constexpr std::size_t maximumToolCalls = 1'000;
constexpr double maximumSeconds = 86'400;

// Used only for a bad offer, language or instructions; the other checks in checkLive fail with the
// default invalidRequest text.
VoiceCloudFailure liveRefusal() {
    return VoiceCloudFailure::invalidRequest(
        u"Choose automatic, English or Romanian and keep your agent preferences under 4,000 characters."_s);
}
VoiceCloudFailure transcriptionRefusal() {
    return VoiceCloudFailure::invalidRequest(u"The transcription request has an invalid language, keyword or prompt."_s);
}
VoiceCloudFailure toolRefusal() {
    return VoiceCloudFailure::invalidRequest(u"The agent asked for a tool this app does not relay."_s);
}

// Counts encoded bytes, so a letter such as "ă" costs two and 2,000 of them fill a 4,000-byte
// limit. A null character is refused at any length.
bool boundedText(const QString& text, qsizetype maximumBytes) {
    return utf8::byteLength(text) <= maximumBytes && !text.contains(QChar(u'\0'));
}
bool isOffer(const QString& sdp) { return sdp.startsWith(u"v=0"_s) && boundedText(sdp, maximumSdpBytes); }

// One to 64 characters, the first a lower-case letter. The pattern is built on first use and then
// shared, which C++ makes thread-safe for a local static.
const realtime::WholePattern& reasonPattern() {
    static const realtime::WholePattern pattern(u"[a-z][a-z0-9_]{0,63}"_s);
    return pattern;
}

QByteArray body(const json::OrderedObject& object) { return object.toJson(); }

// The close body; the reported seconds rounded to a tenth, halves away from zero.
QByteArray closeBody(double reportedSeconds, std::optional<double> providerSeconds, const QString& reason) {
    // Out-of-range provider seconds are refused, while out-of-range reported seconds are only
    // clamped below. The finite test must come first, because clamp would let a NaN through.
    if (!std::isfinite(reportedSeconds)
        || (providerSeconds && (!std::isfinite(*providerSeconds) || *providerSeconds < 0 || *providerSeconds > maximumSeconds))
        || !reasonPattern().matches(reason))
        throw VoiceCloudFailure::invalidRequest();
    // 12.25 becomes 122.5, rounds to 123 and is sent as 12.3; -4 is sent as 0 and 100,000 as
    // 86,400.
    const double reported = std::clamp(std::round(reportedSeconds * 10) / 10, 0.0, maximumSeconds);
    json::OrderedObject o;
    o.insert(u"reportedSeconds"_s, reported);
    if (providerSeconds) o.insert(u"providerSeconds"_s, *providerSeconds);
    o.insert(u"reason"_s, reason);
    return body(o);
}

// "closing" counts as success, so a receipt does not prove that the session has already reached
// "closed".
bool closedOrClosing(const VoiceCloudSession& session) { return session.state == u"closed" || session.state == u"closing"; }

} // namespace

// Only the notAvailable kind becomes an empty result. Every other failure, signed out and offline
// included, is passed on, so callers must not read an exception as "no realtime voice here".
QCoro::Task<std::optional<VoiceCloudAvailability>> VoiceCloudClient::availability(bool talkPolicy, std::stop_token stop) const {
    Call call("GET", u"availability"_s, std::nullopt, voicecloud::availabilityTimeout, {},
              talkPolicy ? voicecloud::talkPolicyQuery.toString() : QString());
    try {
        co_return co_await Pipeline::request<VoiceCloudAvailability>(m_state, std::move(call), stop);
    } catch (const VoiceCloudFailure& failure) {
        if (failure.kind().kind == VoiceCloudFailure::Case::notAvailable) co_return std::nullopt;
        throw;
    }
}

// Identifiers are checked first, so a request with both a malformed identifier and another fault
// fails with CloudVoiceError. Nothing here changes the request or sends anything, which lets a
// caller test it ahead of openLive.
void VoiceCloudClient::checkLive(const LiveRequest& r) {
    cloudVoiceUUID(r.operationID);
    if (r.continuationOf) cloudVoiceUUID(*r.continuationOf);
    if (r.contextNoteID) cloudVoiceUUID(*r.contextNoteID);
    if (r.sessionPolicy && !r.sessionPolicy->isValid()) throw VoiceCloudFailure::invalidRequest();
    // A continuation needs a session policy. Resumed history in turn needs a continuation, so it
    // needs a policy too.
    if (r.continuationOf && !r.sessionPolicy) throw VoiceCloudFailure::invalidRequest();
    // Contracts 1 to 3 are accepted, but a context note and talk history each demand exactly 3.
    // With contract 2 and a note the request is refused rather than sent without the note.
    if (r.toolContract < 1 || r.toolContract > 3 || (r.contextNoteID && r.toolContract != 3))
        throw VoiceCloudFailure::invalidRequest();
    if (r.talkHistory && (!r.sessionPolicy || r.toolContract != 3)) throw VoiceCloudFailure::invalidRequest();
    if (r.resumeHistory && (!r.continuationOf || r.resumeHistory->size() > maximumResumeTurns))
        throw VoiceCloudFailure::invalidRequest();
    if (!isOffer(r.sdp) || (r.language != u"auto" && r.language != u"en" && r.language != u"ro")
        || !boundedText(r.instructions, maximumInstructionBytes))
        throw liveRefusal();
}

// The request is taken by value because the coroutine still reads it after the suspension, when it
// compares the answer's policy with the one asked for.
QCoro::Task<VoiceCloudLiveOpening> VoiceCloudClient::openLive(LiveRequest r, std::stop_token stop) const {
    checkLive(r);
    json::OrderedObject o;
    o.insert(u"operationId"_s, r.operationID).insert(u"sdp"_s, r.sdp).insert(u"language"_s, r.language);
    o.insert(u"instructions"_s, r.instructions);
    // Optional parts are left out of the body when unset, not sent as null. An empty resumeHistory
    // that is set still goes out as an empty array.
    if (r.sessionPolicy) o.insert(u"sessionPolicy"_s, r.sessionPolicy->toJson());
    if (r.continuationOf) o.insert(u"continuationOf"_s, *r.continuationOf);
    if (r.talkHistory) o.insert(u"clientCapabilities"_s, QJsonObject{{u"talkHistory"_s, 1}});
    if (r.resumeHistory) {
        QJsonArray turns;
        for (const auto& turn : *r.resumeHistory) turns.append(turn.toJson());
        o.insert(u"resumeHistory"_s, turns);
    }
    if (r.contextNoteID) o.insert(u"context"_s, QJsonObject{{u"noteId"_s, *r.contextNoteID}});

    // The tool contract travels as a header, not in the body, and is sent even when it has its
    // default value.
    Call call("POST", u"live-session"_s, body(o), voicecloud::requestTimeout,
              {{VoiceCloudTool::contractHeader.toLatin1(), QByteArray::number(r.toolContract)}});
    VoiceCloudLiveOpening opening = co_await Pipeline::request<VoiceCloudLiveOpening>(m_state, std::move(call), stop);

    cloudVoiceUUID(opening.session.id);
    const auto& policy = opening.session.talkPolicy;
    // A policy that was asked for must come back with the same autoStopSeconds: asking for 600 and
    // receiving 300, or no policy, is an invalid response. A policy that was not asked for is
    // accepted as long as it is valid.
    if (opening.session.kind != u"live" || opening.session.reservedSeconds < 1 || (policy && !policy->isValid())
        || (r.sessionPolicy && (!policy || policy->autoStopSeconds != r.sessionPolicy->autoStopSeconds)))
        throw VoiceCloudFailure::invalidResponse(201);
    // Only a fresh opening must bring an SDP answer and a webrtc connection. A replayed one is
    // returned without them, so callers must look at replayed before using sdp or connection.
    if (!opening.replayed
        && (!opening.sdp || !opening.sdp->startsWith(u"v=0"_s) || !opening.connection
            || opening.connection->transport != u"webrtc"))
        throw VoiceCloudFailure::invalidResponse(201);
    co_return opening;
}

QCoro::Task<VoiceCloudTranscriptionOpening> VoiceCloudClient::openTranscription(TranscriptionRequest r,
                                                                                std::stop_token stop) const {
    // Two or three lower-case letters with an optional suffix: "ro" and "pt-BR" match, "RO" and
    // "en-419" do not.
    static const realtime::WholePattern languagePattern(u"[a-z]{2,3}(-[A-Za-z]{2,8})?"_s);
    static const QStringList delays{u"minimal"_s, u"low"_s, u"medium"_s, u"high"_s, u"xhigh"_s};
    cloudVoiceUUID(r.operationID);
    // An empty list passes, since all_of is true for no elements; the same holds for keywords.
    const bool languagesFit =
        r.languages.size() <= 8
        && std::all_of(r.languages.begin(), r.languages.end(), [](const QString& l) { return languagePattern.matches(l); });
    // At most 100 keywords of 1 to 100 bytes each. Angle brackets and line breaks are refused
    // along with null characters.
    const bool keywordsFit = r.keywords.size() <= 100 && std::all_of(r.keywords.begin(), r.keywords.end(), [](const QString& k) {
                                 return !k.isEmpty() && boundedText(k, 100) && !k.contains(u'<') && !k.contains(u'>')
                                        && !k.contains(u'\r') && !k.contains(u'\n');
                             });
    if (!isOffer(r.sdp) || !languagesFit || !keywordsFit || !boundedText(r.prompt, maximumInstructionBytes)
        || (r.delay && !delays.contains(*r.delay)) || (r.turnDetection != u"server_vad" && r.turnDetection != u"manual"))
        throw transcriptionRefusal();

    json::OrderedObject o;
    o.insert(u"operationId"_s, r.operationID).insert(u"sdp"_s, r.sdp);
    // Languages, keywords and prompt are sent even when empty; delay is the only field here that
    // can be missing from the body.
    o.insert(u"languages"_s, QJsonArray::fromStringList(r.languages))
        .insert(u"keywords"_s, QJsonArray::fromStringList(r.keywords));
    o.insert(u"prompt"_s, r.prompt);
    if (r.delay) o.insert(u"delay"_s, *r.delay);
    o.insert(u"turnDetection"_s, r.turnDetection);

    VoiceCloudTranscriptionOpening opening = co_await Pipeline::request<VoiceCloudTranscriptionOpening>(
        m_state, Call("POST", u"transcription-session"_s, body(o)), stop);
    cloudVoiceUUID(opening.session.id);
    if (opening.session.kind != u"transcription" || opening.session.reservedSeconds < 1)
        throw VoiceCloudFailure::invalidResponse(201);
    // A replay leaves before the transport checks, so it neither triggers the automatic close
    // below nor promises a usable SDP answer.
    if (opening.replayed) co_return opening;
    if (!opening.isBrokered()) {
        // The service has just opened a billed session this client cannot
        // use: close it before failing, whatever that close answers.
        try {
            // No audio was carried, so zero seconds are reported and no provider figure is given.
            co_await close(opening.session.id, 0, std::nullopt, u"transport_unsupported"_s, stop);
        } catch (const CancelledError&) {
            // A stop must reach the caller as a stop. Any other error from the close is swallowed,
            // so that the caller learns about the transport and not about the failed cleanup.
            throw;
        } catch (const std::exception&) {}
        // Status 201 makes openedNothing false for this failure, which fits: a session was opened,
        // even though a close has been attempted.
        throw VoiceCloudFailure(VoiceCloudFailure::Kind::unavailable(), 201, VoiceCloudFailure::transportUnsupported,
                                u"Cloud transcription is set up in a way this app does not use. Record on this computer "
                                u"instead; it stays free and works offline."_s);
    }
    // A missing connection is read as webrtc, where openLive would reject it. The answer's SDP
    // must also pass the same prefix, size and null-character test as an offer.
    const QString transport = opening.connection ? opening.connection->transport : u"webrtc"_s;
    if (!opening.sdp || !isOffer(*opening.sdp) || transport != u"webrtc") throw VoiceCloudFailure::invalidResponse(201);
    co_return opening;
}

// Extends an open live session. The answer must name the same session and bring a valid policy, an
// expiry, a hold version and a balance that is not negative; otherwise the renewal is treated as
// unreadable even though the service may have applied it.
QCoro::Task<VoiceCloudRenewal> VoiceCloudClient::renew(QString sessionID, qint64 targetSeconds, std::stop_token stop) const {
    cloudVoiceUUID(sessionID);
    if (targetSeconds < 1 || targetSeconds > 86'400) throw VoiceCloudFailure::invalidRequest();
    json::OrderedObject o;
    o.insert(u"targetSeconds"_s, targetSeconds);
    VoiceCloudRenewal renewal = co_await Pipeline::request<VoiceCloudRenewal>(
        m_state, Call("POST", u"session/"_s + sessionID + u"/renew"_s, body(o)), stop);
    // This reference points into renewal, so it must not be used once renewal has been returned.
    const VoiceCloudSession& s = renewal.session;
    if (s.id != sessionID || s.kind != u"live" || s.state != u"open" || !s.talkPolicy || !s.talkPolicy->isValid() || !s.expiry()
        || !s.holdVersion || *s.holdVersion < 0 || renewal.balance < 0)
        throw VoiceCloudFailure::invalidResponse(0);
    co_return renewal;
}

QCoro::Task<VoiceCloudCloseReceipt> VoiceCloudClient::close(QString sessionID, double reportedSeconds,
                                                            std::optional<double> providerSeconds, QString reason,
                                                            std::stop_token stop) const {
    // The identifier becomes part of the path, so it is checked before the path is built.
    cloudVoiceUUID(sessionID);
    // Built before the request so that bad seconds or a bad reason throw with nothing sent.
    QByteArray payload = closeBody(reportedSeconds, providerSeconds, reason);
    VoiceCloudCloseReceipt receipt = co_await Pipeline::request<VoiceCloudCloseReceipt>(
        m_state, Call("POST", u"session/"_s + sessionID + u"/close"_s, std::move(payload)), stop);
    if (receipt.session.id != sessionID || !closedOrClosing(receipt.session)) throw VoiceCloudFailure::invalidResponse(0);
    co_return receipt;
}

// Closes by the operation identifier chosen for the opening, for a caller that never learned the
// session identifier. With no session identifier to compare, the answer's one is checked only for
// its form.
QCoro::Task<VoiceCloudCloseReceipt> VoiceCloudClient::closeOperation(QString operationID, double reportedSeconds,
                                                                     std::optional<double> providerSeconds, QString reason,
                                                                     std::stop_token stop) const {
    cloudVoiceUUID(operationID);
    QByteArray payload = closeBody(reportedSeconds, providerSeconds, reason);
    VoiceCloudCloseReceipt receipt = co_await Pipeline::request<VoiceCloudCloseReceipt>(
        m_state, Call("POST", u"operation/"_s + operationID + u"/close"_s, std::move(payload)), stop);
    cloudVoiceUUID(receipt.session.id);
    if (!closedOrClosing(receipt.session)) throw VoiceCloudFailure::invalidResponse(0);
    co_return receipt;
}

// Relays one tool request of the assistant. The call identifier, tool name and argument size are
// all checked locally, and a failure of any of them gives the same refusal.
QCoro::Task<VoiceCloudToolReceipt> VoiceCloudClient::toolCall(QString sessionID, QString callID, QString name, QString arguments,
                                                              std::stop_token stop) const {
    static const realtime::WholePattern callPattern(u"[A-Za-z0-9_-]{1,200}"_s);
    cloudVoiceUUID(sessionID);
    // The arguments are bounded but not parsed: they go out as one JSON string, so malformed JSON
    // inside them is not noticed here.
    if (!callPattern.matches(callID) || !VoiceCloudTool::relayable(name) || !boundedText(arguments, maximumArgumentBytes))
        throw toolRefusal();
    json::OrderedObject o;
    o.insert(u"sessionId"_s, sessionID).insert(u"callId"_s, callID).insert(u"name"_s, name).insert(u"arguments"_s, arguments);
    VoiceCloudToolReceipt receipt =
        co_await Pipeline::request<VoiceCloudToolReceipt>(m_state, Call("POST", u"tool-call"_s, body(o)), stop);
    // "failed" and "pending" are valid receipts and are returned, not thrown. Callers must read
    // state before they treat the tool's work as done.
    static const QStringList states{u"applied"_s, u"failed"_s, u"undone"_s, u"pending"_s};
    // Matching both the call and the name keeps the output of one call from being credited to
    // another when calls overlap.
    if (receipt.callId != callID || receipt.name != name || !states.contains(receipt.state)
        || utf8::byteLength(receipt.output) > maximumOutputBytes)
        throw VoiceCloudFailure::invalidResponse(0);
    co_return receipt;
}

QCoro::Task<VoiceCloudToolCallListing> VoiceCloudClient::toolCalls(QString sessionID, std::stop_token stop) const {
    cloudVoiceUUID(sessionID);
    VoiceCloudToolCallListing listing = co_await Pipeline::request<VoiceCloudToolCallListing>(
        m_state, Call("GET", u"session/"_s + sessionID + u"/tool-calls"_s), stop);
    // A listing with more than 1,000 calls is rejected whole, not cut short.
    if (listing.session.id != sessionID || listing.toolCalls.size() > maximumToolCalls)
        throw VoiceCloudFailure::invalidResponse(0);
    co_return listing;
}

namespace {
// Gives the request template a type to decode when the session sits under a "session" key. Only
// that key is read; a missing or mistyped one is a decoding error.
struct Envelope {
    VoiceCloudSession session;
    static Envelope fromJson(const QJsonValue& value) {
        return {VoiceCloudSession::fromJson(record::object(record::object(value, u"envelope"_s), u"session"_s))};
    }
};
} // namespace

// Reads a session's present state without judging it: unlike renew and close, it accepts any kind
// and state as long as the identifier matches.
QCoro::Task<VoiceCloudSession> VoiceCloudClient::snapshot(QString sessionID, std::stop_token stop) const {
    cloudVoiceUUID(sessionID);
    Envelope envelope = co_await Pipeline::request<Envelope>(m_state, Call("GET", u"session/"_s + sessionID), stop);
    if (envelope.session.id != sessionID) throw VoiceCloudFailure::invalidResponse(0);
    // A member of a local object is not moved implicitly on return, so the move is spelled out to
    // avoid a copy.
    co_return std::move(envelope.session);
}

} // namespace vellora
