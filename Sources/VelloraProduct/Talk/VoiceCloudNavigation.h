#pragma once

#include <QString>
#include <optional>

namespace vellora {

// A page change the cloud conversation's assistant asks for.
struct VoiceCloudNavigation {
    enum class Destination { notes, sessions, note, label };

    Destination destination = Destination::notes;
    std::optional<QString> noteId;
    std::optional<QString> label;

    // notes and sessions without note or label; note with a UUID and no
    // label; label without note, with a name not blank after trimming, of at
    // most 200 UTF-16 units and without characters below U+0020.
    bool isValid() const;

    friend bool operator==(const VoiceCloudNavigation&, const VoiceCloudNavigation&) = default;
};

} // namespace vellora
