#pragma once

#include <QAudioFormat>
#include <QString>

#include <functional>
#include <memory>

namespace vellora {

// Whether the application may record. The sound servers of this platform
// have no per-application permission, so only `allowed` (an input device
// exists and opening it was not refused) and `denied` occur here.
enum class MicrophoneAccess { allowed, notRequested, denied, restricted };

// The permission as the word used in log lines and the diagnostics export.
QString microphonePermissionWord(MicrophoneAccess access);

// One audio input delivering interleaved PCM of one fixed format. Created,
// started and stopped on one queue (the capture's control queue); buffers
// and the change notice arrive on the source's own thread, which may be that
// queue's thread. Buffers are lent for the duration of the call only.
class MicrophoneSource {
public:
    using BufferHandler = std::function<void(const char* data, qsizetype bytes, const QAudioFormat& format)>;
    using ChangeHandler = std::function<void()>;

    virtual ~MicrophoneSource() = default;

    virtual MicrophoneAccess access() const = 0;
    // The format the input delivers; an invalid format when there is none.
    virtual QAudioFormat format() const = 0;
    // Starts delivery in buffers of about `framesPerBuffer` frames. `onChange`
    // reports that the input device went away or the default input changed.
    // Throws vellora::Error when the device cannot be opened.
    virtual void start(int framesPerBuffer, BufferHandler onBuffer, ChangeHandler onChange) = 0;
    // After it returns no handler runs any more.
    virtual void stop() = 0;
};

using MicrophoneSourceFactory = std::function<std::unique_ptr<MicrophoneSource>()>;

} // namespace vellora
