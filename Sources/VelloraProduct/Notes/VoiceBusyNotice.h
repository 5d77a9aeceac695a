#pragma once

#include <QString>
#include <optional>

namespace vellora {

// The alert that running voice work raises before quit, close or sign-out.
struct VoiceBusyNotice {
    QString title;                  // the alert's message
    QString text;                   // its informative text
    QString stay;                   // the first button: stay where you are
    std::optional<QString> proceed; // a second button that lets the action go on

    friend bool operator==(const VoiceBusyNotice&, const VoiceBusyNotice&) = default;
};

} // namespace vellora
