/*
 * Builds new turns, converts turns and their nested audio range and interruption to and from JSON,
 * and compares them. The kind picks the state a turn starts in, and later changes move it on from
 * there. Required fields are written unconditionally, while unset optionals lose their key, and
 * decoding follows the same split. playedText derives the spoken part of an answer from the
 * sections and the completed count, so that text is not stored separately.
 */
#include "VelloraSessionCore/VoiceTalkTurn.h"

#include "VelloraSessionCore/VoiceText.h"

namespace vellora {

// A typed turn has nothing left to capture or generate, so it starts finalized, and
// applyTalkTurnChange then refuses every change to it as closed.
VoiceTalkTurnState initialState(VoiceTalkTurnKind kind) noexcept {
    switch (kind) {
    case VoiceTalkTurnKind::userAudio:
        return VoiceTalkTurnState::capturing;
    case VoiceTalkTurnKind::userText:
        return VoiceTalkTurnState::finalized;
    case VoiceTalkTurnKind::assistant:
        return VoiceTalkTurnState::generating;
    }
    // Reached only by a value outside the enumerators. Leaving default out of the switch lets
    // compilers warn when a new kind has no case.
    return VoiceTalkTurnState::capturing;
}

QJsonObject VoiceTalkAudioRange::toJson() const {
    return QJsonObject{
        {QStringLiteral("startByte"), startByte},
        {QStringLiteral("endByte"), endByte},
        {QStringLiteral("rangeSHA256"), rangeSHA256},
        {QStringLiteral("checkpointBytes"), checkpointBytes},
        {QStringLiteral("checkpointSHA256"), checkpointSHA256},
        {QStringLiteral("reason"), reason},
    };
}

VoiceTalkAudioRange VoiceTalkAudioRange::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("VoiceTalkAudioRange"));
    // Values are matched to members by position, not by key. Exchanging two integer entries, such
    // as startByte and endByte, would still compile and silently swap them.
    return VoiceTalkAudioRange{
        record::integer(o, QStringLiteral("startByte")),       record::integer(o, QStringLiteral("endByte")),
        record::string(o, QStringLiteral("rangeSHA256")),      record::integer(o, QStringLiteral("checkpointBytes")),
        record::string(o, QStringLiteral("checkpointSHA256")), record::string(o, QStringLiteral("reason")),
    };
}

bool operator==(const VoiceTalkAudioRange& a, const VoiceTalkAudioRange& b) {
    using voicerecord::same;
    // All six fields take part, so the same bytes saved for a different reason count as a
    // different range.
    return a.startByte == b.startByte && a.endByte == b.endByte && same(a.rangeSHA256, b.rangeSHA256)
           && a.checkpointBytes == b.checkpointBytes && same(a.checkpointSHA256, b.checkpointSHA256) && same(a.reason, b.reason);
}

QJsonObject VoiceTalkSpeechInterruption::toJson() const {
    return QJsonObject{
        {QStringLiteral("sectionIndex"), sectionIndex},
        {QStringLiteral("estimatedFrames"), estimatedFrames},
        {QStringLiteral("totalFrames"), totalFrames},
    };
}

VoiceTalkSpeechInterruption VoiceTalkSpeechInterruption::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("VoiceTalkSpeechInterruption"));
    // Three integers in declaration order; the compiler cannot notice if two are exchanged.
    return VoiceTalkSpeechInterruption{
        record::integer(o, QStringLiteral("sectionIndex")),
        record::integer(o, QStringLiteral("estimatedFrames")),
        record::integer(o, QStringLiteral("totalFrames")),
    };
}

VoiceTalkTurn VoiceTalkTurn::create(QString id, QString sessionID, qint64 sequence, VoiceTalkTurnKind kind,
                                    std::optional<QString> epochID, std::optional<qint64> startByte, QString createdAt) {
    VoiceTalkTurn turn;
    turn.id = std::move(id);
    turn.sessionID = std::move(sessionID);
    turn.sequence = sequence;
    turn.kind = kind;
    turn.epochID = std::move(epochID);
    turn.startByte = startByte;
    turn.createdAt = std::move(createdAt);
    // Taken from the member because the createdAt parameter was moved from in the line above.
    turn.updatedAt = turn.createdAt;
    // Overrides the member's default of capturing, which would be right for userAudio only.
    turn.state = initialState(kind);
    return turn;
}

QString VoiceTalkTurn::playedText() const {
    QString text;
    // The count is a stored number that can come straight from JSON, so it is clamped before it is
    // used as an index. With three sections, a count of 5 plays 3 and a count of -1 plays none.
    const qsizetype played = std::clamp<qsizetype>(completedSectionCount, 0, speechSections.size());
    // For the sections "One. " and "Two." with a count of 1 the result is "One. "; any spacing has
    // to be part of the sections themselves.
    for (qsizetype i = 0; i < played; ++i) text += speechSections[i];
    return text;
}

QJsonObject VoiceTalkTurn::toJson() const {
    // These ten keys are written for every turn, including an empty speechSections array and a
    // zero count, because fromJson reads them as required fields.
    QJsonObject o{
        {QStringLiteral("id"), id},
        {QStringLiteral("sessionID"), sessionID},
        {QStringLiteral("sequence"), sequence},
        {QStringLiteral("kind"), rawValue(kind)},
        {QStringLiteral("createdAt"), createdAt},
        {QStringLiteral("updatedAt"), updatedAt},
        {QStringLiteral("revision"), revision},
        {QStringLiteral("state"), rawValue(state)},
        {QStringLiteral("speechSections"), record::toArray(speechSections)},
        {QStringLiteral("completedSectionCount"), completedSectionCount},
    };
    // From here on, a key appears only when its optional is set, so an absent epochID stays
    // distinct from an empty one.
    if (epochID) o.insert(QStringLiteral("epochID"), *epochID);
    if (startByte) o.insert(QStringLiteral("startByte"), *startByte);
    if (audioRange) o.insert(QStringLiteral("audioRange"), audioRange->toJson());
    if (generatedText) o.insert(QStringLiteral("generatedText"), *generatedText);
    if (interruption) o.insert(QStringLiteral("interruption"), interruption->toJson());
    if (transcript) o.insert(QStringLiteral("transcript"), transcript->toJson());
    if (outcome) o.insert(QStringLiteral("outcome"), rawValue(*outcome));
    if (reason) o.insert(QStringLiteral("reason"), *reason);
    return o;
}

VoiceTalkTurn VoiceTalkTurn::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("VoiceTalkTurn"));
    VoiceTalkTurn turn;
    turn.id = record::string(o, QStringLiteral("id"));
    turn.sessionID = record::string(o, QStringLiteral("sessionID"));
    turn.sequence = record::integer(o, QStringLiteral("sequence"));
    turn.kind = record::enumeration<VoiceTalkTurnKind>(o, QStringLiteral("kind"));
    turn.epochID = record::optionalString(o, QStringLiteral("epochID"));
    turn.startByte = record::optionalInteger(o, QStringLiteral("startByte"));
    turn.createdAt = record::string(o, QStringLiteral("createdAt"));
    turn.updatedAt = record::string(o, QStringLiteral("updatedAt"));
    turn.revision = record::integer(o, QStringLiteral("revision"));
    turn.state = record::enumeration<VoiceTalkTurnState>(o, QStringLiteral("state"));
    // A nested record is decoded only if its key yields an object; otherwise the optional stays
    // unset.
    if (const auto range = record::optionalObject(o, QStringLiteral("audioRange")))
        turn.audioRange = VoiceTalkAudioRange::fromJson(*range);
    turn.generatedText = record::optionalString(o, QStringLiteral("generatedText"));
    turn.speechSections = record::strings(o, QStringLiteral("speechSections"));
    turn.completedSectionCount = record::integer(o, QStringLiteral("completedSectionCount"));
    if (const auto interruption = record::optionalObject(o, QStringLiteral("interruption")))
        turn.interruption = VoiceTalkSpeechInterruption::fromJson(*interruption);
    if (const auto transcript = record::optionalObject(o, QStringLiteral("transcript")))
        turn.transcript = VoiceTranscriptItem::fromJson(*transcript);
    // The optional enumeration is handled inline: a missing key and an explicit null both leave
    // outcome unset, and any other value must decode as one of the outcome names.
    const QString outcomeKey = QStringLiteral("outcome");
    if (o.contains(outcomeKey) && !o.value(outcomeKey).isNull())
        turn.outcome = record::enumeration<VoiceTalkTurnOutcome>(o.value(outcomeKey), outcomeKey);
    turn.reason = record::optionalString(o, QStringLiteral("reason"));
    return turn;
}

bool operator==(const VoiceTalkTurn& a, const VoiceTalkTurn& b) {
    using voicerecord::same;
    // Every field is compared, including updatedAt and revision, so two copies of one turn taken
    // at different revisions are unequal.
    return same(a.id, b.id) && same(a.sessionID, b.sessionID) && a.sequence == b.sequence && a.kind == b.kind
           && same(a.epochID, b.epochID) && same(a.startByte, b.startByte) && same(a.createdAt, b.createdAt)
           && same(a.updatedAt, b.updatedAt) && a.revision == b.revision && a.state == b.state && same(a.audioRange, b.audioRange)
           && same(a.generatedText, b.generatedText) && same(a.speechSections, b.speechSections)
           && a.completedSectionCount == b.completedSectionCount && same(a.interruption, b.interruption)
           && same(a.transcript, b.transcript) && same(a.outcome, b.outcome) && same(a.reason, b.reason);
}

} // namespace vellora
