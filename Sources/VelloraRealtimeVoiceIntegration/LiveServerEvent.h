#pragma once

#include "VelloraRealtimeVoiceIntegration/DataChannelEventError.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <optional>

namespace vellora {

// One event of a Talk data channel. Pure; any thread.
struct LiveServerEvent {
    enum class Case {
        sessionStarted,        // sessionID
        sessionClosed,         // reason, seconds
        usageUpdated,          // seconds
        inputTranscriptDelta,  // text
        outputTranscriptDelta, // text
        delegationCreated,     // id
        functionCall,          // callID, name, arguments (JSON text)
        responseEvent,         // type
        error,                 // code, message, clientEventID
        unknown,               // type
        sessionUpdated,
        inputMuted,
        inputUnmuted,
    };

    static constexpr qsizetype maximumBytes = 1'048'576;

    Case kind = Case::unknown;
    std::optional<QString> sessionID;
    std::optional<QString> reason;
    std::optional<double> seconds;
    QString text;
    std::optional<QString> id;
    QString callID, name, arguments;
    QString type;
    std::optional<QString> code, message, clientEventID;

    // Throws LiveVoiceEventError tooLarge above maximumBytes (exactly the
    // limit is parsed), malformed for anything else unusable.
    static LiveServerEvent parse(const QByteArray& bytes);

    friend bool operator==(const LiveServerEvent&, const LiveServerEvent&) = default;
};

// One command of the Talk client, written as compact JSON with sorted keys.
struct LiveClientEvent {
    enum class Case { functionCallOutput, close, responseCreate, mute, unmute };

    Case kind = Case::close;
    QString callID; // functionCallOutput
    QString output; // functionCallOutput: the tool's JSON text

    static LiveClientEvent functionCallOutput(QString callID, QString output) {
        return {Case::functionCallOutput, std::move(callID), std::move(output)};
    }
    static LiveClientEvent of(Case kind) { return {kind, {}, {}}; }

    static inline const QString defaultIdentifierField = QStringLiteral("event_id");
    static const QSet<QString>& allowed();

    QString type() const;
    // Throws VoiceCloudFailure invalidRequest for an identifier field that is
    // "type" (or "item" for a function call output).
    QByteArray encoded(const QString& eventID, const QString& identifierField = defaultIdentifierField) const;

    friend bool operator==(const LiveClientEvent&, const LiveClientEvent&) = default;
};

} // namespace vellora
