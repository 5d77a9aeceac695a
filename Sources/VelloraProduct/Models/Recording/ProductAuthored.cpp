/*
 * Classifies an error by its dynamic type, so subclasses of the five listed classes count too and
 * any other type gives false.
 */
#include "VelloraProduct/Models/Recording/ProductAuthored.h"

#include "VelloraCaptureIntegration/VoiceCaptureError.h"
#include "VelloraSessionCore/VoiceJournalError.h"
#include "VelloraSessionCore/VoiceTalkError.h"
#include "VelloraSupport/Error.h"

#include "NotesLib/CancelledError.h"

namespace vellora {

bool isProductAuthored(const std::exception& error) {
    // Casting pointers yields null on a mismatch, where casting references would throw
    // std::bad_cast.
    return dynamic_cast<const VoiceCaptureError*>(&error) || dynamic_cast<const VoiceTalkError*>(&error)
           || dynamic_cast<const VoiceJournalError*>(&error) || dynamic_cast<const CancelledError*>(&error)
           || dynamic_cast<const notes::CancelledError*>(&error);
}

} // namespace vellora
