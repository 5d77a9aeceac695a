#pragma once

#include "VelloraSupport/Error.h"

#include <QString>

#include <exception>

namespace vellora {

// The capture module's own refusals and failures. The description is the
// finished sentence that views show unchanged; it carries no code or cause.
struct VoiceCaptureError : vellora::Error {
    using Error::Error;
};

// A "capture.json" whose text is not a checkpoint record (torn, truncated,
// edited): the decoder's own failure, kept apart from the capture module's
// sentences so that it is never shown as one of them.
struct CheckpointDecodingError : vellora::Error {
    using Error::Error;
};

// Whether a log line may carry the error's own sentence: only the capture
// module's sentences are written; any other error by type, domain and code.
inline bool isVoiceCaptureError(const std::exception& error) { return dynamic_cast<const VoiceCaptureError*>(&error) != nullptr; }

} // namespace vellora
