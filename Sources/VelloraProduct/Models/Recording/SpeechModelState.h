#pragma once

#include <QString>

namespace vellora {

// The chosen speech model's state as the recording, onboarding and settings
// views show it. `problem` carries the sentence to show.
struct SpeechModelState {
    enum class Kind { problem, checking, notInstalled, downloading, downloadCancelled, ready };

    Kind kind = Kind::checking;
    QString problemSentence;

    static SpeechModelState problem(QString sentence) { return {Kind::problem, std::move(sentence)}; }
    static SpeechModelState of(Kind kind) { return {kind, {}}; }

    // The state's general sentence; a problem's own sentence for `problem`.
    QString defaultStatus() const;

    friend bool operator==(const SpeechModelState&, const SpeechModelState&) = default;
};

} // namespace vellora
