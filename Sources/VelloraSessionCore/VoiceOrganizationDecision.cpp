/*
 * Turns the organizer's raw reply into either a proposal or a reason for changing nothing.
 * decode() limits the size before it parses, then lets the presence of noChangeReason choose the
 * branch; without that key the original bytes go on to the proposal reader.
 */
#include "VelloraSessionCore/VoiceOrganizationDecision.h"

#include "VelloraSupport/RecordJson.h"
#include "VelloraSessionCore/VoiceOrganizationError.h"
#include "VelloraSessionCore/VoiceText.h"
#include "VelloraSupport/Utf8.h"

namespace vellora {

namespace {
constexpr qsizetype maxReplyBytes = 262144;
constexpr qsizetype maxReasonBytes = 2048;
} // namespace

VoiceOrganizationDecision VoiceOrganizationDecision::decode(const QByteArray& reply) {
    if (reply.size() > maxReplyBytes)
        throw VoiceOrganizationError::invalid(QStringLiteral("The organizer response is too large."));
    const QJsonValue parsed = record::parse(reply);
    if (!parsed.isObject())
        throw VoiceOrganizationError::invalid(QStringLiteral("The organizer response must be a JSON object."));
    const QJsonObject o = parsed.toObject();
    const QString reasonKey = QStringLiteral("noChangeReason");
    const QString versionKey = QStringLiteral("schemaVersion");
    if (!o.contains(reasonKey)) return changes(VoiceOrganizationProposal::decode(reply));

    // Two keys in total, with both names present, leaves no room for a third, so a reply cannot
    // mix a reason with proposed changes.
    if (o.size() != 2 || !o.contains(versionKey))
        throw VoiceOrganizationError::invalid(QStringLiteral("The organizer returned unknown fields."));
    const qint64 version = record::integer(o, versionKey);
    const QString reason = record::string(o, reasonKey);
    // The limit counts bytes: 1024 two-byte letters fit exactly, 1025 do not.
    if (version != 1 || voicetext::isBlank(reason) || utf8::byteLength(reason) > maxReasonBytes)
        throw VoiceOrganizationError::invalid(QStringLiteral("A no-change result needs a bounded explanation."));
    return noChange(reason);
}

bool operator==(const VoiceOrganizationDecision::NoChange& a, const VoiceOrganizationDecision::NoChange& b) {
    return voicerecord::same(a.reason, b.reason);
}

} // namespace vellora
