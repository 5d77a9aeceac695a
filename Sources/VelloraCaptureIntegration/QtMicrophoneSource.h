#pragma once

#include "VelloraCaptureIntegration/MicrophoneSource.h"

#include <QAudioDevice>
#include <QByteArray>
#include <QObject>

#include <memory>

class QAudioSource;
class QIODevice;
class QMediaDevices;

namespace vellora {
class PulseRouteWatcher;
}

namespace vellora {

// The default input of the sound server through QAudioSource in push mode.
// Lives on the thread that creates it, which must run an event loop; buffers
// are delivered on that thread.
class QtMicrophoneSource final : public QObject, public MicrophoneSource {
    Q_OBJECT
public:
    QtMicrophoneSource();
    ~QtMicrophoneSource() override;

    MicrophoneAccess access() const override { return currentAccess(); }
    QAudioFormat format() const override;
    void start(int framesPerBuffer, BufferHandler onBuffer, ChangeHandler onChange) override;
    void stop() override;

    // Asked of the sound server on each call, never remembered: `allowed`
    // when an input device exists, else `denied`. Whether it opens is known
    // only by opening it, so a refused open never blocks the next attempt.
    static MicrophoneAccess currentAccess();
    static bool inputFound();

private:
    void readAvailable();
    void checkDevices();
    void reportChange();

    QAudioDevice m_device;
    QAudioFormat m_format;
    std::unique_ptr<QMediaDevices> m_devices;
    std::unique_ptr<PulseRouteWatcher> m_routeWatcher;
    std::unique_ptr<QAudioSource> m_source;
    QIODevice* m_io = nullptr;
    QByteArray m_pending;
    BufferHandler m_onBuffer;
    ChangeHandler m_onChange;
    bool m_changeReported = false;
};

} // namespace vellora
