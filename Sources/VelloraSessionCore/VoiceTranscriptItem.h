#pragma once

#include "VelloraSupport/RawValue.h"

#include <QJsonObject>
#include <QString>

namespace vellora {

enum class VoiceTranscriptSpeaker { user, assistant };

template <>
struct RawValues<VoiceTranscriptSpeaker> {
    static constexpr std::pair<VoiceTranscriptSpeaker, const char*> cases[] = {
        {VoiceTranscriptSpeaker::user, "user"},
        {VoiceTranscriptSpeaker::assistant, "assistant"},
    };
};

// One final transcript item of a session; `id` is unique within the session
// and `sequence` counts the session's transcript from 0.
struct VoiceTranscriptItem {
    QString id;
    qint64 sequence = 0;
    VoiceTranscriptSpeaker speaker = VoiceTranscriptSpeaker::user;
    QString text;

    QJsonObject toJson() const;
    // Throws DecodingError.
    static VoiceTranscriptItem fromJson(const QJsonValue& value);

    friend bool operator==(const VoiceTranscriptItem& a, const VoiceTranscriptItem& b);
};

} // namespace vellora
