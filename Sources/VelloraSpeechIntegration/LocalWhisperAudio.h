#pragma once

#include <QString>
#include <functional>

namespace vellora {

// Converts a recording into the 16 kHz mono 16-bit WAV the speech helper
// reads, and tells whether it holds anything above digital silence (one step
// of 16-bit audio). Streams in blocks of 8,192 frames on the caller's thread.
// Throws LocalSpeechError (invalidAudio, unsafeFile) or whatever
// `cancellationCheck` throws.
namespace LocalWhisperAudio {

struct Result {
    double seconds = 0;
    bool signal = false;
};

inline constexpr int targetRate = 16000;
inline constexpr int blockFrames = 8192;

Result convert(const QString& source, const QString& target, const std::function<void()>& cancellationCheck);

} // namespace LocalWhisperAudio

} // namespace vellora
