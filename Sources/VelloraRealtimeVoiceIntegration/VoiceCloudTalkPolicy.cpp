/*
 * Decodes the Talk time rules from JSON and judges their contents in a separate step. A decoded
 * value may therefore hold any numbers, and its isValid or isSupported must be asked before they
 * are relied on. The list from choices() is the shared measure: the throwing constructor, both
 * isValid functions and isSupported all test against it, so changing it changes what every one of
 * them accepts.
 */
#include "VelloraRealtimeVoiceIntegration/VoiceCloudTalkPolicy.h"

#include "VelloraRealtimeVoiceIntegration/RealtimeVoiceJson.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudFailure.h"
#include "VelloraSupport/CanonicalJson.h"
#include "VelloraSupport/InternetDateTime.h"
#include "VelloraSupport/UuidText.h"

#include <algorithm>
#include <set>

namespace vellora {

namespace {

bool isChoice(qint64 seconds) {
    const auto& c = VoiceCloudSessionPolicy::choices();
    return std::find(c.begin(), c.end(), seconds) != c.end();
}

} // namespace

const std::vector<qint64>& VoiceCloudSessionPolicy::choices() {
    static const std::vector<qint64> values{1800, 3600, 7200, 0};
    return values;
}

VoiceCloudSessionPolicy::VoiceCloudSessionPolicy(qint64 seconds) : version(1), autoStopSeconds(seconds) {
    if (!isChoice(seconds)) throw VoiceCloudFailure::invalidRequest();
}

bool VoiceCloudSessionPolicy::isValid() const { return version == 1 && isChoice(autoStopSeconds); }

VoiceCloudSessionPolicy VoiceCloudSessionPolicy::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("sessionPolicy"));
    // The three-argument constructor skips the choice test, so 900 seconds still decodes and
    // isValid then answers false. The one-argument constructor would throw VoiceCloudFailure here
    // instead.
    return VoiceCloudSessionPolicy(record::integer(o, QStringLiteral("version")),
                                   record::integer(o, QStringLiteral("autoStopSeconds")), nullptr);
}

json::OrderedObject VoiceCloudSessionPolicy::toJson() const {
    json::OrderedObject o;
    // The ordered object keeps "version" first; a QJsonObject would sort the keys and put
    // "autoStopSeconds" ahead of it.
    o.insert(QStringLiteral("version"), version).insert(QStringLiteral("autoStopSeconds"), autoStopSeconds);
    return o;
}

std::optional<QDateTime> VoiceCloudTalkPolicy::start() const { return InternetDateTime::parseServiceTimestamp(startedAt); }

// Empty both for a missing stopsAt and for one that does not parse, so isValid looks at stopsAt
// itself where the difference matters.
std::optional<QDateTime> VoiceCloudTalkPolicy::stop() const {
    if (!stopsAt) return std::nullopt;
    return InternetDateTime::parseServiceTimestamp(*stopsAt);
}

bool VoiceCloudTalkPolicy::isValid() const {
    if (version != 1 || !isUuidText(logicalOperationId) || !start() || !isChoice(autoStopSeconds)) return false;
    // Without auto-stop there must be no stop time at all, not even an unreadable one. With 3600,
    // a missing or unparsable stopsAt makes the policy invalid.
    if (autoStopSeconds == 0 ? stopsAt.has_value() : !stop()) return false;
    if (continuationOf && !isUuidText(*continuationOf)) return false;
    return transportSafetySeconds >= 1 && transportSafetySeconds <= 86'400 && renewalWindowSeconds >= 1
           && renewalWindowSeconds <= 3'600;
}

VoiceCloudTalkPolicy VoiceCloudTalkPolicy::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("talkPolicy"));
    VoiceCloudTalkPolicy p;
    p.version = record::integer(o, QStringLiteral("version"));
    p.logicalOperationId = record::string(o, QStringLiteral("logicalOperationId"));
    p.startedAt = record::string(o, QStringLiteral("startedAt"));
    p.autoStopSeconds = record::integer(o, QStringLiteral("autoStopSeconds"));
    p.stopsAt = record::optionalString(o, QStringLiteral("stopsAt"));
    p.continuationOf = record::optionalString(o, QStringLiteral("continuationOf"));
    p.transportSafetySeconds = record::integer(o, QStringLiteral("transportSafetySeconds"));
    p.renewalWindowSeconds = record::integer(o, QStringLiteral("renewalWindowSeconds"));
    return p;
}

bool VoiceCloudTalkCapability::isSupported() const {
    // Sets make order and duplicates irrelevant: 0, 1800, 1800, 3600, 7200 matches, while a list
    // that lacks 7200 or adds 900 does not.
    const std::set<qint64> offered(autoStopChoices.begin(), autoStopChoices.end());
    const std::set<qint64> expected(VoiceCloudSessionPolicy::choices().begin(), VoiceCloudSessionPolicy::choices().end());
    // The match must be exact, so a service that offers one more choice counts as unsupported.
    // noteContext and dailyLimitApplies have no part in the answer.
    return enabled && version == 1 && defaultAutoStopSeconds == 1800 && offered == expected && renewalWindowSeconds >= 1
           && renewalWindowSeconds <= 3'600 && transportSafetySeconds >= 1 && transportSafetySeconds <= 86'400;
}

VoiceCloudTalkCapability VoiceCloudTalkCapability::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("talkPolicy"));
    VoiceCloudTalkCapability c;
    c.version = record::integer(o, QStringLiteral("version"));
    c.enabled = record::boolean(o, QStringLiteral("enabled"));
    c.noteContext = record::optionalInteger(o, QStringLiteral("noteContext"));
    c.defaultAutoStopSeconds = record::integer(o, QStringLiteral("defaultAutoStopSeconds"));
    c.autoStopChoices = realtime::integers(o, QStringLiteral("autoStopChoices"));
    c.renewalWindowSeconds = record::integer(o, QStringLiteral("renewalWindowSeconds"));
    c.transportSafetySeconds = record::integer(o, QStringLiteral("transportSafetySeconds"));
    c.dailyLimitApplies = record::boolean(o, QStringLiteral("dailyLimitApplies"));
    return c;
}

} // namespace vellora
