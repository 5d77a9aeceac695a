/*
 * Counts and copies microphone audio in whole frames, refusing input that cannot be split into
 * them.
 */
#include "VelloraCaptureIntegration/CapturedBuffer.h"

#include "VelloraCaptureIntegration/VoiceCaptureError.h"

#include <new>

namespace vellora {

// A format without a usable frame size gives 0 instead of dividing by zero; 960 bytes of 4-byte
// frames give 240.
qint64 CapturedBuffer::frameCount() const {
    const int bytesPerFrame = format.bytesPerFrame();
    return bytesPerFrame > 0 ? bytes.size() / bytesPerFrame : 0;
}

CapturedBuffer CapturedBuffer::copying(const QAudioFormat& expected, const QAudioFormat& delivered, const char* data,
                                       qsizetype byteCount) {
    if (delivered != expected) throw VoiceCaptureError(QStringLiteral("The microphone format changed while recording."));
    const int bytesPerFrame = delivered.bytesPerFrame();
    // Zero bytes pass, even with a null pointer; with 4-byte frames, 10 bytes are refused because
    // 2 are left over.
    if (bytesPerFrame <= 0 || byteCount < 0 || byteCount % bytesPerFrame != 0 || (byteCount > 0 && data == nullptr))
        throw VoiceCaptureError(QStringLiteral("The microphone supplied incomplete audio."));
    try {
        return CapturedBuffer{delivered, QByteArray(data, byteCount)};
    } catch (const std::bad_alloc&) {
        throw VoiceCaptureError(QStringLiteral("The recording could not keep up with microphone input."));
    }
}

} // namespace vellora
