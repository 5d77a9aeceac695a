#pragma once

#include "VelloraCaptureIntegration/VoiceCaptureError.h"
#include "VelloraSessionCore/VoiceJournalError.h"
#include "VelloraSessionCore/VoiceTalkError.h"
#include "VelloraSupport/Error.h"

#include <QString>
#include <QUuid>
#include <exception>

namespace vellora::recording {

// Whether a log line may carry the error's sentence: only the capture,
// talk and journal errors and a cancellation, which the product wrote.
inline bool productAuthored(const std::exception& error) {
    return dynamic_cast<const VoiceCaptureError*>(&error) || dynamic_cast<const VoiceTalkError*>(&error) ||
           dynamic_cast<const VoiceJournalError*>(&error) || dynamic_cast<const CancelledError*>(&error);
}

// A fresh idempotency key for a change that must apply at most once.
inline QString freshKey() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

} // namespace vellora::recording
