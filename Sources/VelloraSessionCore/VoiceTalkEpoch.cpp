/*
 * Converts an epoch and its checkpoint to and from JSON objects and compares them field by field.
 * The two directions mirror each other by key name, so a key changed in one must change in the
 * other or saved records no longer load. An unset optional is written by leaving its key out, and
 * the nested checkpoint is handed to its own conversion functions. Texts are compared through
 * voicerecord::same, numbers and states with plain ==.
 */
#include "VelloraSessionCore/VoiceTalkEpoch.h"

#include "VelloraSessionCore/VoiceText.h"

namespace vellora {

QJsonObject VoiceTalkCheckpoint::toJson() const {
    return QJsonObject{{QStringLiteral("bytes"), bytes}, {QStringLiteral("sha256"), sha256}};
}

VoiceTalkCheckpoint VoiceTalkCheckpoint::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("VoiceTalkCheckpoint"));
    // The values fill the members in declaration order, bytes and then sha256.
    return VoiceTalkCheckpoint{record::integer(o, QStringLiteral("bytes")), record::string(o, QStringLiteral("sha256"))};
}

bool operator==(const VoiceTalkCheckpoint& a, const VoiceTalkCheckpoint& b) {
    // Lengths are compared first, so the digests are looked at only when the lengths agree.
    return a.bytes == b.bytes && voicerecord::same(a.sha256, b.sha256);
}

VoiceTalkEpoch VoiceTalkEpoch::create(QString id, QString sessionID, qint64 order, QString ownerToken, QString language,
                                      QString createdAt) {
    VoiceTalkEpoch epoch;
    epoch.id = std::move(id);
    epoch.sessionID = std::move(sessionID);
    epoch.order = order;
    epoch.ownerToken = std::move(ownerToken);
    epoch.language = std::move(language);
    epoch.createdAt = std::move(createdAt);
    // Copied from the member, not the parameter: the parameter has just been moved from and no
    // longer holds the time reliably.
    epoch.updatedAt = epoch.createdAt;
    return epoch;
}

QJsonObject VoiceTalkEpoch::toJson() const {
    // These nine keys are written for every epoch; a new one gives exactly these, with revision 1
    // and state "preparing".
    QJsonObject o{
        {QStringLiteral("id"), id},
        {QStringLiteral("sessionID"), sessionID},
        {QStringLiteral("order"), order},
        {QStringLiteral("ownerToken"), ownerToken},
        {QStringLiteral("language"), language},
        {QStringLiteral("createdAt"), createdAt},
        {QStringLiteral("updatedAt"), updatedAt},
        {QStringLiteral("revision"), revision},
        {QStringLiteral("state"), rawValue(state)},
    };
    if (checkpoint) o.insert(QStringLiteral("checkpoint"), checkpoint->toJson());
    if (endReason) o.insert(QStringLiteral("endReason"), *endReason);
    return o;
}

VoiceTalkEpoch VoiceTalkEpoch::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("VoiceTalkEpoch"));
    VoiceTalkEpoch epoch;
    // Fields are taken over one by one, with no check here on how they relate. The limits on a
    // checkpoint's length and digest are applied by talkCheckpoint when a range advances it.
    epoch.id = record::string(o, QStringLiteral("id"));
    epoch.sessionID = record::string(o, QStringLiteral("sessionID"));
    epoch.order = record::integer(o, QStringLiteral("order"));
    epoch.ownerToken = record::string(o, QStringLiteral("ownerToken"));
    epoch.language = record::string(o, QStringLiteral("language"));
    epoch.createdAt = record::string(o, QStringLiteral("createdAt"));
    epoch.updatedAt = record::string(o, QStringLiteral("updatedAt"));
    epoch.revision = record::integer(o, QStringLiteral("revision"));
    epoch.state = record::enumeration<VoiceTalkEpochState>(o, QStringLiteral("state"));
    if (const auto checkpoint = record::optionalObject(o, QStringLiteral("checkpoint")))
        epoch.checkpoint = VoiceTalkCheckpoint::fromJson(*checkpoint);
    epoch.endReason = record::optionalString(o, QStringLiteral("endReason"));
    return epoch;
}

bool operator==(const VoiceTalkEpoch& a, const VoiceTalkEpoch& b) {
    using voicerecord::same;
    return same(a.id, b.id) && same(a.sessionID, b.sessionID) && a.order == b.order && same(a.ownerToken, b.ownerToken)
           && same(a.language, b.language) && same(a.createdAt, b.createdAt) && same(a.updatedAt, b.updatedAt)
           && a.revision == b.revision && a.state == b.state && same(a.checkpoint, b.checkpoint)
           && same(a.endReason, b.endReason);
}

} // namespace vellora
