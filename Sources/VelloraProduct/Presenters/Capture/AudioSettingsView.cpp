/*
 * Supplies the audio settings with the voice model's language, whether a sound settings program is
 * available, and the name of a sole audio input. The last two are cached: checkSoundSettings and
 * readInputDevices recompute them and emit the shared changed signal only when the result differs.
 * The language and the busy states are read through the notes host on each call, so attach relays
 * the models' signals to changed. Without a host the language reads empty and edits are dropped.
 */
#include "VelloraProduct/Presenters/Capture/AudioSettingsView.h"

#include "VelloraPlatform/SoundSettings.h"
#include "VelloraProduct/Presenters/Capture/CaptureRules.h"
#include "VelloraProduct/Models/CloudRecording/CloudRecordModel.h"
#include "VelloraProduct/Models/LocalTalk/LocalTalkCoordinator.h"
#include "VelloraProduct/Models/Notes/NotesHost.h"
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"

#include <QAudioDevice>
#include <QGuiApplication>
#include <QMediaDevices>

namespace vellora {

namespace {

// Takes a fresh list from Qt on each call, so the view can keep the function itself and later
// rereads see devices that came or went.
QStringList systemInputs() {
    QStringList names;
    for (const QAudioDevice& device : QMediaDevices::audioInputs()) names.append(device.description());
    return names;
}

} // namespace

AudioSettingsView::AudioSettingsView(QObject* parent)
    : NotesView(parent), m_soundSettings(std::make_shared<DesktopSoundSettings>()) {
    // Run here so that the cached flag is right from the start, before anything outside can listen
    // for changed.
    checkSoundSettings();
    setInputDevices(systemInputs);
    // A plugged or unplugged microphone changes the row while it is shown.
    connect(new QMediaDevices(this), &QMediaDevices::audioInputsChanged, this, &AudioSettingsView::readInputDevices);
    // A settings program installed meanwhile shows the button on return.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) checkSoundSettings();
        });
}

AudioSettingsView::~AudioSettingsView() = default;

void AudioSettingsView::attach() {
    if (m_notes) {
        // The language locks while any of the four voice models is busy.
        const auto relay = [this] { Q_EMIT changed(); };
        follow(&m_notes->voice(), &VoiceCaptureModel::changed, relay);
        follow(&m_notes->cloudRecord(), &CloudRecordModel::changed, relay);
        follow(&m_notes->cloudTalk(), &CloudTalkModel::changed, relay);
        follow(&m_notes->talk(), &LocalTalkCoordinator::changed, relay);
    }
    // Emitted without a host too, since the language then reads empty and its row is disabled.
    Q_EMIT changed();
}

QString AudioSettingsView::language() const { return m_notes ? m_notes->voice().language() : QString(); }

void AudioSettingsView::setLanguage(const QString& code) {
    // Tested here as well as in the property, so a write that arrives while the voice model is
    // busy is dropped.
    if (m_notes && languageEnabled()) m_notes->voice().setLanguage(code);
}

QList<LanguageRow> AudioSettingsView::languages() const { return CaptureRules::spokenLanguages(); }

bool AudioSettingsView::languageEnabled() const { return m_notes && !m_notes->voice().isBusy(); }

bool AudioSettingsView::recordingBusy() const { return m_notes && m_notes->voice().isRecordingBusy(); }

void AudioSettingsView::setSoundSettings(std::shared_ptr<SoundSettings> settings) {
    m_soundSettings = std::move(settings);
    checkSoundSettings();
}

void AudioSettingsView::checkSoundSettings() {
    // Missing settings count as unavailable, which hides the button.
    const bool shown = m_soundSettings && m_soundSettings->available();
    if (m_soundSettingsShown == shown) return;
    m_soundSettingsShown = shown;
    Q_EMIT changed();
}

void AudioSettingsView::setInputDevices(std::function<QStringList()> devices) {
    m_inputDevices = std::move(devices);
    readInputDevices();
}

void AudioSettingsView::readInputDevices() {
    // An unset function counts as no inputs. None and several both give an empty name, so going
    // from two inputs to three emits nothing, while going from two to one does.
    const QStringList names = m_inputDevices ? m_inputDevices() : QStringList();
    // With several inputs the row names none: the system's settings choose.
    const QString name = names.size() == 1 ? names.front() : QString();
    if (m_inputDevice == name) return;
    m_inputDevice = name;
    Q_EMIT changed();
}

void AudioSettingsView::openSoundSettings() {
    if (m_soundSettings) m_soundSettings->open();
}

} // namespace vellora
