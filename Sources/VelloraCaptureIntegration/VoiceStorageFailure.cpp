/*
 * Turns a storage exception and the moment it struck into the sentence the user reads. faultOf
 * first reduces the error to full, unwritable or none, looking only at the system error number a
 * FileError carries. voiceStorageFailureSentence then picks a fixed sentence by fault and moment,
 * or falls back to the error's own sentence.
 */
#include "VelloraCaptureIntegration/VoiceStorageFailure.h"

#include "VelloraSupport/Error.h"

#include <cerrno>

namespace vellora {

namespace {

enum class Fault { none, full, unwritable };

// The cast on a pointer gives null for an exception that is not a FileError, so such errors count
// as no storage fault instead of throwing std::bad_cast.
Fault faultOf(const std::exception& error) {
    const auto* file = dynamic_cast<const FileError*>(&error);
    if (!file) return Fault::none;
    switch (file->systemError()) {
    // A file the process may not grow (a file size limit) is a full disk to
    // the user: no more audio fits.
    case ENOSPC:
    // A used-up quota is told as a full disk too: in both cases freeing space is what helps.
    case EDQUOT:
    case EFBIG:
        return Fault::full;
    case EROFS:
    case EACCES:
    case EPERM:
        return Fault::unwritable;
    default:
        return Fault::none;
    }
}

} // namespace

QString voiceStorageFailureSentence(const std::exception& error, VoiceStorageMoment moment) {
    switch (faultOf(error)) {
    case Fault::none:
        return sentenceOf(error);
    case Fault::full:
        switch (moment) {
        case VoiceStorageMoment::starting:
            return QStringLiteral("The disk is full, so there is no room for a recording. Free some space, then record again.");
        case VoiceStorageMoment::recording:
            return QStringLiteral("The recording stopped because the disk is full. What was recorded is kept: free some "
                                  "space, then choose Retry in Sessions.");
        case VoiceStorageMoment::finishing:
            return QStringLiteral("The disk is full, so the note was not made. The recording is kept: free some space, "
                                  "then choose Retry in Sessions.");
        }
        break;
    case Fault::unwritable:
        switch (moment) {
        case VoiceStorageMoment::starting:
            return QStringLiteral("Vellora cannot write to its library folder. Check the folder's permissions in your "
                                  "file manager, then record again.");
        // Both moments share one sentence because in both some audio is already kept and Retry is
        // the way on.
        case VoiceStorageMoment::recording:
        case VoiceStorageMoment::finishing:
            return QStringLiteral("Vellora cannot write to its library folder. What was recorded is kept: check the "
                                  "folder's permissions in your file manager, then choose Retry in Sessions.");
        }
        break;
    }
    // Reached only when the fault or the moment holds a value outside its enumerators, since each
    // listed case returns.
    return sentenceOf(error);
}

} // namespace vellora
