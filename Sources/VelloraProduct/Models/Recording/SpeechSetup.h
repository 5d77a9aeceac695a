#pragma once

#include "VelloraCaptureIntegration/MicrophoneSource.h"
#include "VelloraSpeechIntegration/LocalSpeechModel.h"
#include "VelloraSpeechIntegration/LocalSpeechModelCatalog.h"
#include "VelloraSpeechIntegration/LocalSpeechModelTransport.h"
#include "VelloraSpeechIntegration/LocalWhisperHelper.h"

#include <QList>
#include <memory>
#include <optional>

namespace vellora {

// What the recording model records and transcribes with. The application
// keeps the defaults; tests and the acceptance run give their own.
struct SpeechSetup {
    // The downloadable models; the first is the default choice.
    QList<LocalSpeechModel> catalog = LocalSpeechModelCatalog::models();
    // Null: the pinned HTTPS transport.
    std::shared_ptr<LocalSpeechModelTransport> transport;
    // Absent: the helper of the running installation.
    std::optional<LocalWhisperHelper> helper;
    // Empty: the system's default input.
    MicrophoneSourceFactory microphone;
};

} // namespace vellora
