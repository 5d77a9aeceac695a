#pragma once

#include "VelloraRealtimeVoiceIntegration/VoiceCloudTalkPolicy.h"

#include <QDateTime>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

namespace vellora {

// The realtime voice API's records of one billed session and how to reach
// it. Read from JSON objects whose keys are the field names (unknown keys
// ignored; a missing or mistyped required field, or a mistyped optional one,
// throws DecodingError). Dates stay as the service's text; the readers turn
// them into instants (with fractional seconds first, then without). Plain
// values; any thread.

struct VoiceCloudSession {
    QString id;
    QString kind; // "transcription" or "live"
    QString model;
    std::optional<QString> transport;
    QString state; // "open", "closing", "closed"
    std::optional<QString> providerSessionId;
    QString mintedAt;
    QString expiresAt;
    qint64 reservedSeconds = 0;
    qint64 reservedCredits = 0;
    qint64 creditsPerMinute = 0;
    std::optional<double> reportedSeconds;
    std::optional<double> providerSeconds;
    std::optional<double> serverSeconds;
    std::optional<qint64> billedSeconds;
    std::optional<qint64> billedCredits;
    std::optional<QString> settlement;
    std::optional<QString> closeReason;
    std::optional<QString> providerCloseReason;
    std::optional<QString> hangup;
    std::optional<QString> closedAt;
    std::optional<VoiceCloudTalkPolicy> talkPolicy;
    std::optional<qint64> holdVersion;

    bool isOpen() const { return state == u"open"; }
    bool isClosed() const { return state == u"closed"; }
    bool isSettled() const { return isClosed() && settlement && *settlement != u"pending"; }
    std::optional<QDateTime> minted() const;
    std::optional<QDateTime> expiry() const;

    static VoiceCloudSession fromJson(const QJsonValue& value);
    friend bool operator==(const VoiceCloudSession&, const VoiceCloudSession&) = default;
};

struct VoiceCloudLiveConnection {
    struct ToolCall {
        QString envelope, item, itemType, relay, submit, continueWith; // "continue" on the wire
        friend bool operator==(const ToolCall&, const ToolCall&) = default;
    };
    QString transport;
    QString dataChannel;
    QStringList allowedClientEvents;
    QStringList serverEvents;
    ToolCall toolCall;

    static VoiceCloudLiveConnection fromJson(const QJsonValue& value);
    friend bool operator==(const VoiceCloudLiveConnection&, const VoiceCloudLiveConnection&) = default;
};

struct VoiceCloudLiveOpening {
    VoiceCloudSession session;
    std::optional<QString> sdp;
    std::optional<VoiceCloudLiveConnection> connection;
    QStringList tools;
    std::optional<qint64> balance;
    bool replayed = false;

    static VoiceCloudLiveOpening fromJson(const QJsonValue& value);
    friend bool operator==(const VoiceCloudLiveOpening&, const VoiceCloudLiveOpening&) = default;
};

struct VoiceCloudTranscriptionConnection {
    struct Audio {
        std::optional<QString> type;
        std::optional<qint64> rate;
        std::optional<qint64> channels;
        std::optional<QString> encoding;
        friend bool operator==(const Audio&, const Audio&) = default;
    };
    QString transport;
    std::optional<QString> dataChannel;
    std::optional<Audio> audio;
    std::optional<std::map<QString, QString>> clientEvents;
    std::optional<std::map<QString, QString>> serverEvents;

    // The values of clientEvents; both transcription commands when it names none.
    QSet<QString> allowedClientEventTypes() const;

    static VoiceCloudTranscriptionConnection fromJson(const QJsonValue& value);
    friend bool operator==(const VoiceCloudTranscriptionConnection&, const VoiceCloudTranscriptionConnection&) = default;
};

struct VoiceCloudTranscriptionOpening {
    VoiceCloudSession session;
    std::optional<QString> sdp;
    std::optional<VoiceCloudTranscriptionConnection> connection;
    std::optional<qint64> balance;
    bool replayed = false;

    // False when the connection or the session names "client_secret".
    bool isBrokered() const;

    static VoiceCloudTranscriptionOpening fromJson(const QJsonValue& value);
    friend bool operator==(const VoiceCloudTranscriptionOpening&, const VoiceCloudTranscriptionOpening&) = default;
};

// The live hold of a Talk session. Reading it checks that endsAt is a date
// and both counts are at least 0 (DecodingError dataCorrupted "The
// session's live hold is not a date and two counts." otherwise).
struct VoiceCloudSessionHold {
    QString endsAt;
    qint64 holdCredits = 0;
    qint64 billedCreditsIfClosedNow = 0;
    std::optional<qint64> holdVersion;

    std::optional<QDateTime> end() const;

    static VoiceCloudSessionHold fromJson(const QJsonValue& value);
    friend bool operator==(const VoiceCloudSessionHold&, const VoiceCloudSessionHold&) = default;
};

struct VoiceCloudCloseReceipt {
    VoiceCloudSession session;
    std::optional<qint64> balanceAfter;
    bool replayed = false;

    static VoiceCloudCloseReceipt fromJson(const QJsonValue& value);
    friend bool operator==(const VoiceCloudCloseReceipt&, const VoiceCloudCloseReceipt&) = default;
};

struct VoiceCloudRenewal {
    VoiceCloudSession session;
    bool renewed = false;
    qint64 balance = 0;

    static VoiceCloudRenewal fromJson(const QJsonValue& value);
    friend bool operator==(const VoiceCloudRenewal&, const VoiceCloudRenewal&) = default;
};

} // namespace vellora
