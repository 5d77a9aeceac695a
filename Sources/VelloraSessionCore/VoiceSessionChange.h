#pragma once

#include "VelloraSessionCore/VoiceSession.h"
#include "VelloraSessionCore/VoiceTranscriptItem.h"

#include <QJsonObject>
#include <variant>

namespace vellora {

// One entry of a session's journal. Its JSON is an object with exactly one
// key, the case name, whose value holds the case's values under their labels
// (an unlabelled one under "_0"):
//   {"capture":{"_0":"inputClosed"}}
//   {"finalTranscript":{"_0":{item}}}
//   {"saveRecording":{"finalItemCount":n,"title":"..."}}
// The store digests this text, so the form never varies.
struct VoiceSessionChange {
    struct Capture {
        VoiceCaptureState state;
        friend bool operator==(const Capture&, const Capture&) = default;
    };
    struct FinalTranscript {
        VoiceTranscriptItem item;
        friend bool operator==(const FinalTranscript&, const FinalTranscript&) = default;
    };
    struct SaveRecording {
        QString title;
        qint64 finalItemCount = 0;
        friend bool operator==(const SaveRecording& a, const SaveRecording& b);
    };

    std::variant<Capture, FinalTranscript, SaveRecording> value;

    static VoiceSessionChange capture(VoiceCaptureState state) { return {Capture{state}}; }
    static VoiceSessionChange finalTranscript(VoiceTranscriptItem item) { return {FinalTranscript{std::move(item)}}; }
    static VoiceSessionChange saveRecording(QString title, qint64 finalItemCount) {
        return {SaveRecording{std::move(title), finalItemCount}};
    }

    QJsonObject toJson() const;
    // Throws DecodingError; none or several case keys give "Invalid number
    // of keys found, expected one.".
    static VoiceSessionChange fromJson(const QJsonValue& value);

    friend bool operator==(const VoiceSessionChange&, const VoiceSessionChange&) = default;
};

} // namespace vellora
