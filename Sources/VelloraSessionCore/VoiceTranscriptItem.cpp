/*
 * Converts a transcript item to and from a JSON object and compares items. Both directions spell
 * the same four keys, so a renamed key must change in both.
 */
#include "VelloraSessionCore/VoiceTranscriptItem.h"

#include "VelloraSessionCore/VoiceText.h"

namespace vellora {

QJsonObject VoiceTranscriptItem::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("sequence"), sequence},
        {QStringLiteral("speaker"), rawValue(speaker)},
        {QStringLiteral("text"), text},
    };
}

VoiceTranscriptItem VoiceTranscriptItem::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("VoiceTranscriptItem"));
    // The values fill the members by position, so their order must follow the declaration in the
    // struct.
    return VoiceTranscriptItem{
        record::string(o, QStringLiteral("id")),
        record::integer(o, QStringLiteral("sequence")),
        record::enumeration<VoiceTranscriptSpeaker>(o, QStringLiteral("speaker")),
        record::string(o, QStringLiteral("text")),
    };
}

bool operator==(const VoiceTranscriptItem& a, const VoiceTranscriptItem& b) {
    using voicerecord::same;
    return same(a.id, b.id) && a.sequence == b.sequence && a.speaker == b.speaker && same(a.text, b.text);
}

} // namespace vellora
