/*
 * Tracks whether the microphone may be used and offers the actions that can change the answer.
 * Access, device presence and settings availability are stored as last read, and view() combines
 * them with the style, the fixture and the waiting flags. Application activation, a capture change
 * or a changed refusal in the voice model leads to reread(), which refreshes the stored values and
 * announces them. Requesting access and checking the device are asynchronous; each has a flag
 * against overlap and a weak pointer in case this object goes first.
 */
#include "VelloraProduct/Presenters/Capture/MicrophonePermission.h"

#include "VelloraCaptureIntegration/NativeVoiceCapture.h"
#include "VelloraPlatform/SoundSettings.h"
#include "VelloraProduct/Models/Notes/NotesHost.h"

#include <QGuiApplication>
#include <QVariantMap>

namespace vellora {

// The default reader tests m_notes at each call, so it asks the capture service while there is no
// notes model and that model's voice capture once there is one.
MicrophonePermission::MicrophonePermission(QObject* parent)
    : NotesView(parent),
      m_read([this] { return m_notes ? m_notes->voice().microphoneAccess() : NativeVoiceCapture::microphoneAccess(); }),
      m_request([] { return NativeVoiceCapture::requestMicrophoneAccess(); }),
      m_soundSettings(std::make_shared<DesktopSoundSettings>()) {
    m_access = m_read();
    m_settingsAvailable = m_soundSettings->available();
    // The permission, or the settings program, may have changed meanwhile.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) reread();
        });
}

MicrophonePermission::~MicrophonePermission() = default;

void MicrophonePermission::attach() {
    if (m_notes)
        follow(&m_notes->voice(), &VoiceCaptureModel::changed, [this] {
            // A Record that could not open the device, or opened it again.
            if (m_notes && m_notes->voice().microphoneRefused() != m_refused) reread();
            // Needed even when nothing was read again, because recordingBusy() comes straight from
            // the voice model.
            Q_EMIT changed();
        });
    reread();
}

QString MicrophonePermission::style() const {
    return m_style == CaptureRules::MicrophoneStyle::banner ? QStringLiteral("banner") : QStringLiteral("row");
}

// Any text other than "banner" selects the row style, an empty one included.
void MicrophonePermission::setStyle(const QString& style) {
    const auto value =
        style == QLatin1String("banner") ? CaptureRules::MicrophoneStyle::banner : CaptureRules::MicrophoneStyle::row;
    if (m_style == value) return;
    m_style = value;
    Q_EMIT changed();
}

void MicrophonePermission::setCapturing(bool capturing) {
    if (m_capturing == capturing) return;
    m_capturing = capturing;
    // A recording that starts or ends may have opened or lost the device.
    reread();
}

void MicrophonePermission::setFixture(const QString& fixture) {
    if (m_fixture == fixture) return;
    m_fixture = fixture;
    Q_EMIT changed();
}

bool MicrophonePermission::recordingBusy() const { return m_notes && m_notes->voice().isRecordingBusy(); }

// Both functions must be callable: the reader runs at once through reread(), and an empty
// std::function throws when called. Setting m_custom first makes that reread treat a device as
// present.
void MicrophonePermission::setMicrophone(std::function<MicrophoneAccess()> read, std::function<QCoro::Task<bool>()> request) {
    m_read = std::move(read);
    m_request = std::move(request);
    m_custom = true;
    reread();
}

// A null pointer is accepted; settings then count as unavailable and openSettings() does nothing.
void MicrophonePermission::setSoundSettings(std::shared_ptr<SoundSettings> settings) {
    m_soundSettings = std::move(settings);
    m_settingsAvailable = m_soundSettings && m_soundSettings->available();
    Q_EMIT changed();
}

// An empty or unknown fixture falls through to the live access.
MicrophoneAccess MicrophonePermission::effectiveAccess() const {
    if (m_fixture == QLatin1String("allowed")) return MicrophoneAccess::allowed;
    if (m_fixture == QLatin1String("notRequested")) return MicrophoneAccess::notRequested;
    if (m_fixture == QLatin1String("denied")) return MicrophoneAccess::denied;
    return m_access;
}

CaptureRules::MicrophoneView MicrophonePermission::view() const {
    // A request and a device check show as the same waiting state. Any non-empty fixture counts as
    // a found device, so a forced state can be shown on a computer with no microphone.
    return CaptureRules::microphoneView(m_style, effectiveAccess(), m_capturing, m_requesting || m_checking, m_settingsAvailable,
                                        m_found || !m_fixture.isEmpty());
}

QList<CaptureRules::MicrophoneButton> MicrophonePermission::buttons() const {
    const auto buttons = view().buttons;
    return {buttons.begin(), buttons.end()};
}

void MicrophonePermission::press(const QString& key) {
    if (key == QLatin1String("allow"))
        allow();
    else if (key == QLatin1String("openSettings"))
        openSettings();
    else if (key == QLatin1String("checkAgain"))
        checkAgain();
}

void MicrophonePermission::allow() {
    if (m_requesting) return;
    // Set before m_request() is called, since a request that completes immediately clears the flag
    // again in finishRequest().
    m_requesting = true;
    Q_EMIT changed();
    // The request outlives the view; its answer is ignored, the state re-read.
    [](QPointer<MicrophonePermission> self, QCoro::Task<bool> request) -> QCoro::Task<> {
        (void)co_await std::move(request);
        if (self) self->finishRequest();
    }(QPointer<MicrophonePermission>(this), m_request());
}

// Access is updated and the flag cleared before the one signal, so views never see the request
// ended with the old answer.
void MicrophonePermission::finishRequest() {
    m_access = m_read();
    m_requesting = false;
    Q_EMIT changed();
}

void MicrophonePermission::openSettings() {
    if (m_soundSettings) m_soundSettings->open();
}

// Updates every stored value before the signal. Storing m_refused here also stops the voice
// model's next change from causing another reread for the same refusal.
void MicrophonePermission::reread() {
    m_access = m_read();
    m_refused = m_notes && m_notes->voice().microphoneRefused();
    // Without a notes model, or with a custom reader, a device is assumed; otherwise the voice
    // model decides.
    m_found = !m_notes || m_custom || m_notes->voice().microphoneFound();
    m_settingsAvailable = m_soundSettings && m_soundSettings->available();
    Q_EMIT changed();
}

void MicrophonePermission::checkAgain() {
    // With no notes model or with a custom reader there is no device check to run, and during a
    // running check a second press just reads the stored answer again.
    if (!m_notes || m_custom || m_checking) {
        reread();
        return;
    }
    // Asks the device itself: a remembered answer is what the user doubts.
    m_checking = true;
    Q_EMIT changed();
    [](QPointer<MicrophonePermission> self, QCoro::Task<> check) -> QCoro::Task<> {
        co_await std::move(check);
        if (!self) co_return;
        // Cleared before reread(), whose signal then shows the new answer and the end of the wait
        // together.
        self->m_checking = false;
        self->reread();
    }(QPointer<MicrophonePermission>(this), m_notes->voice().checkMicrophone());
}

} // namespace vellora
