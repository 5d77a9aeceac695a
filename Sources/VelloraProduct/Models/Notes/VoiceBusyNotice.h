#pragma once

#include <QString>
#include <optional>

namespace vellora {

// The voice work that refuses quit, close and sign-out, first match first.
enum class RunningVoiceWork { none, conversation, conversationEnding, cloudRecording, recording };

// The alert that running voice work raises before quit, close or sign-out.
struct VoiceBusyNotice {
    QString title;                  // the alert's message
    QString text;                   // its informative text
    QString stay;                   // the first button: stay where you are
    std::optional<QString> proceed; // a second button that lets the action go on

    // The notice for the work, with `action` as the button names it ("Quit",
    // "Close", "Sign out"); none when no work runs.
    static std::optional<VoiceBusyNotice> forWork(RunningVoiceWork work, const QString& action);

    friend bool operator==(const VoiceBusyNotice&, const VoiceBusyNotice&) = default;
};

} // namespace vellora
