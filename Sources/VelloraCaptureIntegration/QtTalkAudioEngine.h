#pragma once

#include "VelloraCaptureIntegration/TalkAudioEngine.h"

#include <memory>

namespace vellora {

// The duplex engine over the sound server: QAudioSource and QAudioSink in
// push mode on the default devices, both at the client format, with the
// WebRTC echo canceller fed every frame written to the sink. Lives on the
// thread that creates it (the talk control queue), which runs its timers
// and device signals; the tap and playback completions run there too.
std::unique_ptr<TalkAudioEngine> makeQtTalkAudioEngine();

} // namespace vellora
