#pragma once

#include "VelloraSupport/RawValue.h"

#include <QJsonObject>
#include <QString>

namespace vellora {

enum class VoiceAutomationPolicy { automatic, review };

template <>
struct RawValues<VoiceAutomationPolicy> {
    static constexpr std::pair<VoiceAutomationPolicy, const char*> cases[] = {
        {VoiceAutomationPolicy::automatic, "automatic"},
        {VoiceAutomationPolicy::review, "review"},
    };
};

// One saved revision of the agent instructions. The bounds of `body` are
// checked where revisions are saved.
struct VoiceInstructionRevision {
    QString id;
    qint64 revision = 0;
    QString body;
    VoiceAutomationPolicy automation = VoiceAutomationPolicy::automatic;
    QString createdAt;

    // The default instruction text (552 ASCII characters, one line).
    static QString defaultBody();
    // The identity of the revision a library receives when it has none.
    static QString defaultID() { return QStringLiteral("voice-instructions-default-v1"); }
    // That default revision: number 1, the default body, automatic.
    static VoiceInstructionRevision makeDefault(QString createdAt);

    QJsonObject toJson() const;
    // Throws DecodingError.
    static VoiceInstructionRevision fromJson(const QJsonValue& value);

    friend bool operator==(const VoiceInstructionRevision& a, const VoiceInstructionRevision& b);
};

} // namespace vellora
