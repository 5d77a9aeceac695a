#pragma once

#include <QByteArrayView>

#include <vector>

// Preparing one spoken section for the player: 16-bit PCM of 1 or 2
// channels at 8–96 kHz, at most 120 seconds, becomes 24 kHz mono float
// samples (each capture-stream sample ÷ 32,768). Throws VoiceCaptureError:
// "The spoken section has an unsupported or oversized audio format." or
// "Could not prepare spoken audio.", and the converter's own errors.
namespace vellora::TalkPlaybackPCM {

std::vector<float> prepare(QByteArrayView pcm16LE, double sampleRate, int channels);

} // namespace vellora::TalkPlaybackPCM
