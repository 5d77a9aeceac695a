#pragma once

#include "VelloraCloudIntegration/CloudVoiceError.h"
#include "VelloraDiagnostics/DiagnosticMessage.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudFailure.h"

#include <QString>
#include <exception>

namespace vellora::cloudrecord {

// The user sentence an error carries: a product error's description, else
// its text.
inline QString sentence(const std::exception& error) {
    if (const auto* product = dynamic_cast<const Error*>(&error)) return product->description();
    return QString::fromUtf8(error.what());
}

inline QString sentence(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return sentence(e);
    } catch (...) {
        return QString();
    }
}

// Whether a log line shows the error's sentence: only those of the voice
// clients, which are user sentences without private data.
inline bool describable(const std::exception& error) {
    return dynamic_cast<const VoiceCloudFailure*>(&error) || dynamic_cast<const CloudVoiceError*>(&error);
}

// The refusals this model makes on its own.
inline VoiceCloudFailure refusal(QString message) { return VoiceCloudFailure::invalidRequest(std::move(message)); }

} // namespace vellora::cloudrecord
