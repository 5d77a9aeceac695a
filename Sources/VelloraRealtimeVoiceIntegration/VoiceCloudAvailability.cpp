/*
 * Turns the service's JSON availability answer into a value and turns that value into a reason not
 * to start. Decoding comes first: fromJson requires the two flags and leaves prices, balance,
 * reasons, limits and talk policy optional. refusal then reads only the decoded fields and sends
 * nothing, so its answer is as old as the value it is called on.
 */
#include "VelloraRealtimeVoiceIntegration/VoiceCloudAvailability.h"

#include "VelloraRealtimeVoiceIntegration/RealtimeVoiceJson.h"

namespace vellora {

using namespace Qt::StringLiterals;

// The flag alone decides whether a session may open: a reason given beside a true flag is ignored.
// With the flag false, an absent or unfamiliar reason still refuses, as unavailable.
std::optional<VoiceCloudFailure> VoiceCloudAvailability::refusal(Kind kind) const {
    if (kind == Kind::live ? live : transcription) return std::nullopt;
    const std::optional<QString> reason = reasons ? (*reasons)[kind] : std::nullopt;
    const std::optional<qint64> price = creditsPerMinute ? (*creditsPerMinute)[kind] : std::nullopt;
    using K = VoiceCloudFailure::Kind;
    // The status is filled in to match the one that VoiceCloudClient::failure maps to the same
    // kind, so both routes to a refusal look alike to callers. The reason travels as the failure's
    // code.
    if (reason == u"insufficient_credits") return VoiceCloudFailure(K::insufficientCredits(balance, price), 402, reason);
    if (reason == u"voice_cloud_limit") return VoiceCloudFailure(K::of(K::Case::openSessionLimit), 409, reason);
    if (reason == u"voice_cloud_daily_limit") return VoiceCloudFailure(K::dailyLimit(), 429, reason);
    return VoiceCloudFailure(K::unavailable(), 200, reason,
                             u"Cloud voice cannot open for your account right now. Try again in a moment."_s);
}

namespace {
template <typename T, typename Read>
VoiceCloudAvailability::PerKind<T> perKind(const QJsonObject& o, Read read) {
    // The braces fill PerKind by position, so transcription must stay ahead of live, as the struct
    // declares them.
    return {read(o, u"transcription"_s), read(o, u"live"_s)};
}
} // namespace

VoiceCloudAvailability VoiceCloudAvailability::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, u"availability"_s);
    VoiceCloudAvailability a;
    a.transcription = record::boolean(o, u"transcription"_s);
    a.live = record::boolean(o, u"live"_s);
    a.creditsPerMinute = realtime::optionalRecord<PerKind<qint64>>(
        o, u"creditsPerMinute"_s, [](const QJsonObject& p) { return perKind<qint64>(p, record::optionalInteger); });
    a.balance = record::optionalInteger(o, u"balance"_s);
    a.heldCredits = record::optionalInteger(o, u"heldCredits"_s);
    a.reasons = realtime::optionalRecord<PerKind<QString>>(
        o, u"reasons"_s, [](const QJsonObject& p) { return perKind<QString>(p, record::optionalString); });
    a.limits = realtime::optionalRecord<Limits>(o, u"limits"_s, [](const QJsonObject& l) {
        return Limits{record::optionalInteger(l, u"openSessions"_s), record::optionalInteger(l, u"maxOpenSessions"_s),
                      record::optionalInteger(l, u"dailySecondsRemaining"_s)};
    });
    a.talkPolicy = realtime::optionalRecord<VoiceCloudTalkCapability>(o, u"talkPolicy"_s, VoiceCloudTalkCapability::fromJson);
    return a;
}

} // namespace vellora
