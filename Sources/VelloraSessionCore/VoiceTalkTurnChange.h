#pragma once

#include "VelloraSessionCore/VoiceTalkTurn.h"

#include <QJsonObject>
#include <QStringList>
#include <variant>

namespace vellora {

// One journal entry of a Talk turn, written in the one-key form: the case
// name holds an object of the case's values under their labels, "_0" for
// the unlabelled one ({"userTranscript":{"_0":"..."}},
// {"retryTranscription":{}}, ...). An absent interruption of
// finishAssistant is left out. The talk store digests this text.
struct VoiceTalkTurnChange {
    struct AudioRange {
        VoiceTalkAudioRange range;
        QString ownerToken;
        friend bool operator==(const AudioRange& a, const AudioRange& b);
    };
    struct UserTranscript {
        QString text;
        friend bool operator==(const UserTranscript& a, const UserTranscript& b);
    };
    struct AssistantText {
        QString text;
        QStringList sections;
        friend bool operator==(const AssistantText& a, const AssistantText& b);
    };
    struct SpeechSection {
        qint64 index = 0;
        friend bool operator==(const SpeechSection&, const SpeechSection&) = default;
    };
    struct FinishAssistant {
        QString reason;
        std::optional<VoiceTalkSpeechInterruption> interruption;
        friend bool operator==(const FinishAssistant& a, const FinishAssistant& b);
    };
    struct Fail {
        QString reason;
        friend bool operator==(const Fail& a, const Fail& b);
    };
    struct RetryTranscription {
        friend bool operator==(const RetryTranscription&, const RetryTranscription&) = default;
    };
    struct Cancel {
        QString reason;
        friend bool operator==(const Cancel& a, const Cancel& b);
    };

    std::variant<AudioRange, UserTranscript, AssistantText, SpeechSection, FinishAssistant, Fail, RetryTranscription, Cancel>
        value;

    static VoiceTalkTurnChange audioRange(VoiceTalkAudioRange range, QString ownerToken) {
        return {AudioRange{std::move(range), std::move(ownerToken)}};
    }
    static VoiceTalkTurnChange userTranscript(QString text) { return {UserTranscript{std::move(text)}}; }
    static VoiceTalkTurnChange assistantText(QString text, QStringList sections) {
        return {AssistantText{std::move(text), std::move(sections)}};
    }
    static VoiceTalkTurnChange speechSection(qint64 index) { return {SpeechSection{index}}; }
    static VoiceTalkTurnChange finishAssistant(QString reason, std::optional<VoiceTalkSpeechInterruption> interruption) {
        return {FinishAssistant{std::move(reason), interruption}};
    }
    static VoiceTalkTurnChange fail(QString reason) { return {Fail{std::move(reason)}}; }
    static VoiceTalkTurnChange retryTranscription() { return {RetryTranscription{}}; }
    static VoiceTalkTurnChange cancel(QString reason) { return {Cancel{std::move(reason)}}; }

    QJsonObject toJson() const;
    // Throws DecodingError; none or several case keys give "Invalid number
    // of keys found, expected one.".
    static VoiceTalkTurnChange fromJson(const QJsonValue& value);

    friend bool operator==(const VoiceTalkTurnChange&, const VoiceTalkTurnChange&) = default;
};

} // namespace vellora
