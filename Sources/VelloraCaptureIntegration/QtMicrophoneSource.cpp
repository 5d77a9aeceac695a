/*
 * Captures the default microphone through Qt and hands on whole frames as they arrive. The device
 * and its format are picked at construction; start() opens the device and connects the signals,
 * readAvailable() gathers bytes in m_pending, and stop() undoes it, also after a failed open.
 * Changes come from Qt's device list by way of checkDevices() and from the sound server's watcher;
 * both end in reportChange(), which calls the handler at most once in the object's life.
 */
#include "VelloraCaptureIntegration/QtMicrophoneSource.h"

#include "VelloraCaptureIntegration/PulseRouteWatcher.h"
#include "VelloraSupport/Error.h"

#include <QAudioSource>
#include <QMediaDevices>

namespace vellora {

QString microphonePermissionWord(MicrophoneAccess access) {
    switch (access) {
    case MicrophoneAccess::allowed:
        return QStringLiteral("authorized");
    case MicrophoneAccess::notRequested:
        return QStringLiteral("notDetermined");
    case MicrophoneAccess::denied:
        return QStringLiteral("denied");
    case MicrophoneAccess::restricted:
        return QStringLiteral("restricted");
    }
    return QStringLiteral("unknown");
}

MicrophoneAccess QtMicrophoneSource::currentAccess() {
    return inputFound() ? MicrophoneAccess::allowed : MicrophoneAccess::denied;
}

bool QtMicrophoneSource::inputFound() { return !QMediaDevices::audioInputs().isEmpty(); }

// The device stays the same for the object's life, even when the default moves. With no device
// m_format stays invalid, and start() throws.
QtMicrophoneSource::QtMicrophoneSource() : m_device(QMediaDevices::defaultAudioInput()) {
    if (!m_device.isNull()) m_format = m_device.preferredFormat();
}

QtMicrophoneSource::~QtMicrophoneSource() { stop(); }

QAudioFormat QtMicrophoneSource::format() const { return m_format; }

void QtMicrophoneSource::start(int framesPerBuffer, BufferHandler onBuffer, ChangeHandler onChange) {
    if (m_device.isNull() || !m_format.isValid()) throw vellora::Error(QStringLiteral("No audio input device is available."));
    m_onBuffer = std::move(onBuffer);
    m_onChange = std::move(onChange);
    m_devices = std::make_unique<QMediaDevices>();
    connect(m_devices.get(), &QMediaDevices::audioInputsChanged, this, &QtMicrophoneSource::checkDevices);
    // The server reports on its own thread; the notice is handled on ours.
    m_routeWatcher = std::make_unique<PulseRouteWatcher>(m_device.id(), QByteArray(), [this] {
        QMetaObject::invokeMethod(
            this, [this] { reportChange(); }, Qt::QueuedConnection);
    });
    m_source = std::make_unique<QAudioSource>(m_device, m_format);
    // Room for four buffers: 480 frames of 4 bytes give 7,680 bytes.
    m_source->setBufferSize(framesPerBuffer * m_format.bytesPerFrame() * 4);
    m_pending.reserve(framesPerBuffer * m_format.bytesPerFrame() * 8);
    m_io = m_source->start();
    if (!m_io || m_source->error() != QAudio::NoError) {
        // Read the code before stop(), which destroys m_source.
        const int code = static_cast<int>(m_source->error());
        stop();
        throw vellora::Error(QStringLiteral("The audio input could not be opened (error %1).").arg(code));
    }
    // Connected only after the open succeeded, so a refused open is thrown and not also reported
    // as a change.
    connect(m_io, &QIODevice::readyRead, this, &QtMicrophoneSource::readAvailable);
    connect(m_source.get(), &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::StoppedState && m_source && m_source->error() != QAudio::NoError) reportChange();
    });
}

void QtMicrophoneSource::readAvailable() {
    if (!m_io || !m_onBuffer) return;
    const int bytesPerFrame = m_format.bytesPerFrame();
    for (;;) {
        // Even at 0 bytes available a read of 4,096 is tried; the loop ends only when a read
        // brings nothing. m_pending is grown first and then cut back to what really came.
        const qint64 available = m_io->bytesAvailable();
        const qint64 want = available > 0 ? available : 4'096;
        const qsizetype before = m_pending.size();
        m_pending.resize(before + want);
        const qint64 got = m_io->read(m_pending.data() + before, want);
        m_pending.resize(before + std::max<qint64>(got, 0));
        if (got <= 0) break;
    }
    // Deliver whole frames only; a partial frame waits for the next read.
    const qsizetype whole = m_pending.size() - m_pending.size() % bytesPerFrame;
    // With 4-byte frames, 1,002 pending bytes deliver 1,000 and keep 2.
    if (whole > 0) {
        m_onBuffer(m_pending.constData(), whole, m_format);
        m_pending.remove(0, whole);
    }
}

void QtMicrophoneSource::reportChange() {
    if (!m_onChange || m_changeReported) return;
    m_changeReported = true;
    m_onChange();
}

void QtMicrophoneSource::checkDevices() {
    if (!m_onChange || m_changeReported) return;
    const QAudioDevice current = QMediaDevices::defaultAudioInput();
    bool present = false;
    for (const QAudioDevice& device : QMediaDevices::audioInputs())
        if (device.id() == m_device.id()) present = true;
    // A device that is still present but no longer the default counts as a change too.
    if (!present || current.id() != m_device.id()) reportChange();
}

void QtMicrophoneSource::stop() {
    // The watcher goes first because its callback captures this. A notice it has already queued
    // finds m_onChange empty and does nothing.
    m_routeWatcher.reset();
    m_onBuffer = nullptr;
    m_onChange = nullptr;
    if (m_io) disconnect(m_io, nullptr, this, nullptr);
    m_io = nullptr;
    if (m_source) {
        // Disconnected before stop(), so the state change that follows cannot reach the handler.
        disconnect(m_source.get(), nullptr, this, nullptr);
        m_source->stop();
        m_source.reset();
    }
    m_devices.reset();
    m_pending.clear();
}

} // namespace vellora
