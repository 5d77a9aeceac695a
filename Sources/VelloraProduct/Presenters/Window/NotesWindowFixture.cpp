#include "VelloraProduct/Presenters/Window/NotesWindowFixture.h"

namespace vellora {

std::optional<MicrophoneAccess> NotesWindowFixture::microphoneAccess() const {
    if (!microphone) return std::nullopt;
    switch (*microphone) {
    case Microphone::allowed:
        return MicrophoneAccess::allowed;
    case Microphone::notRequested:
        return MicrophoneAccess::notRequested;
    case Microphone::denied:
        return MicrophoneAccess::denied;
    }
    return std::nullopt;
}

QString NotesWindowFixture::microphoneName() const {
    if (!microphone) return {};
    switch (*microphone) {
    case Microphone::allowed:
        return QStringLiteral("allowed");
    case Microphone::notRequested:
        return QStringLiteral("notRequested");
    case Microphone::denied:
        return QStringLiteral("denied");
    }
    return {};
}

} // namespace vellora
