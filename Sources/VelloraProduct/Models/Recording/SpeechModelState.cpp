/*
 * Maps each state to a general sentence that names no model; the lifecycle code builds its own
 * sentences where it knows the model's name.
 */
#include "VelloraProduct/Models/Recording/SpeechModelState.h"

namespace vellora {

QString SpeechModelState::defaultStatus() const {
    switch (kind) {
    case Kind::problem:
        // Empty unless the state was made with a sentence, as problem() does.
        return problemSentence;
    case Kind::checking:
        return QStringLiteral("Checking local speech model…");
    case Kind::notInstalled:
        return QStringLiteral("Download the speech model once to transcribe on this computer. Record works meanwhile.");
    case Kind::downloading:
        return QStringLiteral("Downloading local speech model…");
    case Kind::downloadCancelled:
        return QStringLiteral("Download paused. It resumes where it stopped; your recordings and notes were kept.");
    case Kind::ready:
        return QStringLiteral("Local speech model ready · Transcribes on this computer, offline");
    }
    // Each kind returns above, so this serves only a value outside the enumeration.
    return {};
}

} // namespace vellora
