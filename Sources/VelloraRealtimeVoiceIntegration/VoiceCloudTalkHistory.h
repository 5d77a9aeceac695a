#pragma once

#include "VelloraRealtimeVoiceIntegration/VoiceCloudTool.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vellora {

// What the assistant of a Talk conversation learns of the turns before its
// voice connection: pages of the "inspect_talk_history" tool, the startup
// history of a new connection, and the possible Undo targets. Characters
// are Unicode scalars; byte limits are measured on the canonical JSON text.
// Pure; any thread. Failures are VoiceCloudFailure (invalidRequest or
// invalidResponse, status 0), except that a JSON or decoding error of the
// tool's arguments passes as DecodingError.
namespace VoiceCloudTalkHistory {

constexpr qsizetype maximumResultBytes = 6000;

enum class Role { user, assistant };
QString rawValue(Role role);

struct Turn {
    qint64 turn = 0;
    Role role = Role::user;
    QString text;
    friend bool operator==(const Turn&, const Turn&) = default;
};

struct ResumeTurn {
    Role role = Role::user;
    QString text;
    QJsonObject toJson() const; // {"role", "text"}
    static ResumeTurn fromJson(const QJsonValue& value);
    friend bool operator==(const ResumeTurn&, const ResumeTurn&) = default;
};

struct ChangeContext {
    struct Change {
        QString undoCallId;
        QString tool;
        QStringList noteIDs;
        qint64 noteCount = 0;
        friend bool operator==(const Change&, const Change&) = default;
    };
    QString status;
    bool complete = false;
    std::vector<Change> changes;

    static ChangeContext unavailable();
    // The possible Undo targets of the service's listing: the last
    // candidates that fit 2,400 bytes, in listing order.
    static ChangeContext serverRecorded(const VoiceCloudToolCallListing& listing);

    QJsonObject toJson() const;
    // The guidance sentence, a line feed, then the context as JSON.
    QString startupText() const;

    friend bool operator==(const ChangeContext&, const ChangeContext&) = default;
};

extern const QString changeGuidance;

// One page of at most 6,000 bytes from the tool call's argument text.
QString page(const QString& arguments, const QString& logicalOperationID, const std::vector<Turn>& frozenTurns,
             const std::optional<ChangeContext>& priorChanges = std::nullopt);

// The startup history of a new voice connection, at most 128 entries.
std::vector<ResumeTurn> resume(const std::vector<Turn>& frozenTurns, std::optional<qint64> recentTurnCount = std::nullopt,
                               const std::optional<ChangeContext>& priorChanges = std::nullopt);

} // namespace VoiceCloudTalkHistory
} // namespace vellora
