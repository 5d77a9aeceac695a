#pragma once

#include "VelloraSupport/Error.h"

#include <QString>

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

} // namespace vellora
