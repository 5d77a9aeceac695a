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

// The sentence a user reads for any failure.
inline QString sentenceOf(const std::exception& error) {
    if (const auto* product = dynamic_cast<const Error*>(&error)) return product->description();
    return QString::fromUtf8(error.what());
}

// A fresh idempotency key for a change that must apply at most once.
inline QString freshKey() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

} // namespace vellora::recording
