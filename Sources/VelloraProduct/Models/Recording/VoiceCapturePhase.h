#pragma once

#include <QObject>

namespace vellora {

// Where the local recording is, from ready to saved or failed; its own
// header so that views and fixtures can name it without the model.
namespace VoiceCapturePhase {
Q_NAMESPACE
enum class Value { ready, preparing, capturing, transcribing, saved, failed };
Q_ENUM_NS(Value)
} // namespace VoiceCapturePhase

} // namespace vellora
