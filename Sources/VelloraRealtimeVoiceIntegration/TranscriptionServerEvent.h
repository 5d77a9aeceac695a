#pragma once

#include "VelloraRealtimeVoiceIntegration/DataChannelEventError.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <optional>

namespace vellora {

// One event of a live-transcription data channel. Pure; any thread.
struct TranscriptionServerEvent {
    enum class Case {
        speechStarted, // itemID (optional)
        speechStopped, // itemID (optional)
        committed,     // itemID (optional)
        delta,         // itemID, text
        completed,     // itemID, text (the transcript), usageSeconds
        sessionClosed, // reason, seconds
        error,         // code, message, clientEventID
        unknown,       // type
        sessionCreated,
        sessionUpdated,
    };

    static constexpr qsizetype maximumBytes = 1'048'576;

    Case kind = Case::unknown;
    std::optional<QString> itemID;
    QString text;
    std::optional<double> usageSeconds;
    std::optional<QString> reason;
    std::optional<double> seconds;
    std::optional<QString> code, message, clientEventID;
    QString type;

    // Throws TranscriptionEventError tooLarge above maximumBytes, malformed
    // otherwise.
    static TranscriptionServerEvent parse(const QByteArray& bytes);

    friend bool operator==(const TranscriptionServerEvent&, const TranscriptionServerEvent&) = default;
};

// The two transcription commands.
struct TranscriptionClientEvent {
    enum class Case { commit, clear };
    Case kind = Case::commit;

    static const QSet<QString>& allowed();
    QString type() const;
    // Throws VoiceCloudFailure invalidRequest for the identifier field "type".
    QByteArray encoded(const QString& eventID, const QString& identifierField) const;

    friend bool operator==(const TranscriptionClientEvent&, const TranscriptionClientEvent&) = default;
};

} // namespace vellora
