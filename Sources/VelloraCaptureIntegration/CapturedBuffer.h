#pragma once

#include <QAudioFormat>
#include <QByteArray>

namespace vellora {

// An owned copy of a buffer that the audio input lends to its callback, so
// that it can travel to another queue while the input reuses its memory.
// Samples are interleaved in `format`.
struct CapturedBuffer {
    QAudioFormat format;
    QByteArray bytes;

    qint64 frameCount() const;

    // Copies `byteCount` bytes delivered in `delivered`, which must be the
    // `expected` format of the capture. Throws VoiceCaptureError:
    // "The microphone format changed while recording." for another format,
    // "The microphone supplied incomplete audio." for missing or partial frames,
    // "The recording could not keep up with microphone input." when no memory is left.
    static CapturedBuffer copying(const QAudioFormat& expected, const QAudioFormat& delivered, const char* data,
                                  qsizetype byteCount);
};

} // namespace vellora
