#pragma once

#include "VelloraSupport/RawValue.h"
#include "VelloraSessionCore/VoiceTranscriptItem.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace vellora {

enum class VoiceTalkTurnKind { userAudio, userText, assistant };
enum class VoiceTalkTurnState { capturing, transcribing, generating, ready, failed, finalized };
enum class VoiceTalkTurnOutcome { completed, cancelled, failed, interrupted };

template <>
struct RawValues<VoiceTalkTurnKind> {
    static constexpr std::pair<VoiceTalkTurnKind, const char*> cases[] = {
        {VoiceTalkTurnKind::userAudio, "userAudio"},
        {VoiceTalkTurnKind::userText, "userText"},
        {VoiceTalkTurnKind::assistant, "assistant"},
    };
};

template <>
struct RawValues<VoiceTalkTurnState> {
    static constexpr std::pair<VoiceTalkTurnState, const char*> cases[] = {
        {VoiceTalkTurnState::capturing, "capturing"},   {VoiceTalkTurnState::transcribing, "transcribing"},
        {VoiceTalkTurnState::generating, "generating"}, {VoiceTalkTurnState::ready, "ready"},
        {VoiceTalkTurnState::failed, "failed"},         {VoiceTalkTurnState::finalized, "finalized"},
    };
};

template <>
struct RawValues<VoiceTalkTurnOutcome> {
    static constexpr std::pair<VoiceTalkTurnOutcome, const char*> cases[] = {
        {VoiceTalkTurnOutcome::completed, "completed"},
        {VoiceTalkTurnOutcome::cancelled, "cancelled"},
        {VoiceTalkTurnOutcome::failed, "failed"},
        {VoiceTalkTurnOutcome::interrupted, "interrupted"},
    };
};

// The state a turn of `kind` is created in.
VoiceTalkTurnState initialState(VoiceTalkTurnKind kind) noexcept;

// The saved audio of a spoken turn within its epoch's PCM16 source.
struct VoiceTalkAudioRange {
    qint64 startByte = 0;
    qint64 endByte = 0;
    QString rangeSHA256;
    qint64 checkpointBytes = 0;
    QString checkpointSHA256;
    QString reason;

    QJsonObject toJson() const;
    static VoiceTalkAudioRange fromJson(const QJsonValue& value);

    friend bool operator==(const VoiceTalkAudioRange& a, const VoiceTalkAudioRange& b);
};

// Where spoken playback of an assistant turn stopped.
struct VoiceTalkSpeechInterruption {
    qint64 sectionIndex = 0;
    qint64 estimatedFrames = 0;
    qint64 totalFrames = 0;

    QJsonObject toJson() const;
    static VoiceTalkSpeechInterruption fromJson(const QJsonValue& value);

    friend bool operator==(const VoiceTalkSpeechInterruption&, const VoiceTalkSpeechInterruption&) = default;
};

// One turn of a local conversation. The first seven fields are fixed at
// creation; the talk store changes the others.
struct VoiceTalkTurn {
    QString id;
    QString sessionID;
    qint64 sequence = 0;
    VoiceTalkTurnKind kind = VoiceTalkTurnKind::userAudio;
    std::optional<QString> epochID;
    std::optional<qint64> startByte;
    QString createdAt;
    QString updatedAt;
    qint64 revision = 1;
    VoiceTalkTurnState state = VoiceTalkTurnState::capturing;
    std::optional<VoiceTalkAudioRange> audioRange;
    std::optional<QString> generatedText;
    QStringList speechSections;
    qint64 completedSectionCount = 0;
    std::optional<VoiceTalkSpeechInterruption> interruption;
    std::optional<VoiceTranscriptItem> transcript;
    std::optional<VoiceTalkTurnOutcome> outcome;
    std::optional<QString> reason;

    // A new turn: revision 1, the state of its kind, updatedAt equal to
    // createdAt, no sections, nothing played.
    static VoiceTalkTurn create(QString id, QString sessionID, qint64 sequence, VoiceTalkTurnKind kind,
                                std::optional<QString> epochID, std::optional<qint64> startByte, QString createdAt);

    // The first completedSectionCount sections joined without separator.
    QString playedText() const;

    QJsonObject toJson() const;
    // Throws DecodingError.
    static VoiceTalkTurn fromJson(const QJsonValue& value);

    friend bool operator==(const VoiceTalkTurn& a, const VoiceTalkTurn& b);
};

} // namespace vellora
