#pragma once

#include "VelloraSupport/RawValue.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace vellora {

enum class VoiceTalkEpochState { preparing, active, closed, interrupted };

template <>
struct RawValues<VoiceTalkEpochState> {
    static constexpr std::pair<VoiceTalkEpochState, const char*> cases[] = {
        {VoiceTalkEpochState::preparing, "preparing"},
        {VoiceTalkEpochState::active, "active"},
        {VoiceTalkEpochState::closed, "closed"},
        {VoiceTalkEpochState::interrupted, "interrupted"},
    };
};

// The committed prefix of an epoch's PCM16 source: its length and the
// lower-case hexadecimal SHA-256 of those bytes.
struct VoiceTalkCheckpoint {
    qint64 bytes = 0;
    QString sha256;

    QJsonObject toJson() const;
    static VoiceTalkCheckpoint fromJson(const QJsonValue& value);

    friend bool operator==(const VoiceTalkCheckpoint& a, const VoiceTalkCheckpoint& b);
};

// One continuous capture span of a Talk session. The first six fields are
// fixed at creation; the talk store changes the others.
struct VoiceTalkEpoch {
    QString id;
    QString sessionID;
    qint64 order = 0;
    QString ownerToken;
    QString language;
    QString createdAt;
    QString updatedAt;
    qint64 revision = 1;
    VoiceTalkEpochState state = VoiceTalkEpochState::preparing;
    std::optional<VoiceTalkCheckpoint> checkpoint;
    std::optional<QString> endReason;

    // A new epoch: revision 1, preparing, updatedAt equal to createdAt, no
    // checkpoint and no end reason.
    static VoiceTalkEpoch create(QString id, QString sessionID, qint64 order, QString ownerToken, QString language,
                                 QString createdAt);

    QJsonObject toJson() const;
    // Throws DecodingError.
    static VoiceTalkEpoch fromJson(const QJsonValue& value);

    friend bool operator==(const VoiceTalkEpoch& a, const VoiceTalkEpoch& b);
};

} // namespace vellora
