/*
 * Collects Qt's audio devices and the microphone permission into plain values, then renders them
 * as log lines or as an export map. Both outputs use the same one-line device summary, and
 * snapshots of the current devices pass through the step that limits their number. The default
 * devices are found by flags set when each record is made, so reading a snapshot later does not
 * ask the sound server again.
 */
#include "VelloraCaptureIntegration/AudioRouteSnapshot.h"

#include "VelloraCaptureIntegration/MicrophoneSource.h"
#include "VelloraCaptureIntegration/QtMicrophoneSource.h"
#include "VelloraDiagnostics/DiagnosticLog.h"

#include <QAudioDevice>
#include <QMediaDevices>

#include <cmath>

namespace vellora {

namespace {

// Truncates toward zero, so 44100.7 gives "44100". NaN and the infinities give "0", because
// casting them to an integer is undefined.
QString wholeNumber(double value) {
    if (!std::isfinite(value)) return QStringLiteral("0");
    return QString::number(static_cast<qint64>(std::trunc(value)));
}

// An empty description or identifier leaves the record's "unknown" in place. The channel count
// goes to the side that `input` selects, and the other side stays 0.
AudioRouteSnapshot::Device deviceOf(const QAudioDevice& device, bool input, const QByteArray& defaultInput,
                                    const QByteArray& defaultOutput) {
    AudioRouteSnapshot::Device out;
    if (!device.description().isEmpty()) out.name = device.description();
    if (!device.id().isEmpty()) out.uid = QString::fromUtf8(device.id());
    // The sound server does not tell the transport of a device.
    out.transport = fourCharacterCode(0);
    const qint64 channels = std::max(0, device.maximumChannelCount());
    (input ? out.inputChannels : out.outputChannels) = channels;
    out.sampleRate = device.preferredFormat().sampleRate();
    // The direction is tested along with the identifier, so an input record is never marked as the
    // default output, nor an output record as the default input.
    out.isDefaultInput = input && device.id() == defaultInput;
    out.isDefaultOutput = !input && device.id() == defaultOutput;
    return out;
}

} // namespace

// For example, 0x6D696320 holds the bytes "mic" and a blank, giving "mic" after trimming, while 0
// fails at its first byte and gives "0".
QString fourCharacterCode(quint32 value) {
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = static_cast<char>((value >> shift) & 0xff);
        // Bytes from 0x80 up are rejected whether char is signed (they are negative) or unsigned
        // (they exceed 126). One such byte turns the whole value into a decimal number.
        if (byte < 32 || byte > 126) return QString::number(value);
        text.append(QLatin1Char(byte));
    }
    return text.trimmed();
}

QString diagnosticSummary(const QAudioFormat& format) {
    QString sample;
    switch (format.sampleFormat()) {
    case QAudioFormat::Float:
        sample = QStringLiteral("f32");
        break;
    case QAudioFormat::Int16:
        sample = QStringLiteral("i16");
        break;
    case QAudioFormat::Int32:
        sample = QStringLiteral("i32");
        break;
    case QAudioFormat::UInt8:
    case QAudioFormat::Unknown:
    case QAudioFormat::NSampleFormats:
        sample = QStringLiteral("other");
        break;
    }
    // Qt's formats are always interleaved.
    return QString::number(format.sampleRate()) + QStringLiteral("Hz/") + QString::number(format.channelCount())
           + QStringLiteral("ch/") + sample + QStringLiteral("/interleaved");
}

// The name is quoted because it may contain blanks. The two default markers are appended only when
// set, so most fields keep a fixed order at the front.
QString AudioRouteSnapshot::Device::summary() const {
    QString text = QLatin1Char('"') + name + QLatin1Char('"') + QStringLiteral(" uid=") + uid + QStringLiteral(" transport=")
                   + transport + QStringLiteral(" in=") + QString::number(inputChannels) + QStringLiteral(" out=")
                   + QString::number(outputChannels) + QStringLiteral(" rate=") + wholeNumber(sampleRate);
    if (isDefaultInput) text += QStringLiteral(" default-input");
    if (isDefaultOutput) text += QStringLiteral(" default-output");
    return text;
}

// The first flagged record wins; an empty result means that no record in this snapshot carries the
// flag.
std::optional<AudioRouteSnapshot::Device> AudioRouteSnapshot::defaultInput() const {
    for (const Device& device : devices)
        if (device.isDefaultInput) return device;
    return std::nullopt;
}

std::optional<AudioRouteSnapshot::Device> AudioRouteSnapshot::defaultOutput() const {
    for (const Device& device : devices)
        if (device.isDefaultOutput) return device;
    return std::nullopt;
}

AudioRouteSnapshot AudioRouteSnapshot::from(QList<Device> devices, QString permission) {
    // Cuts from the end. As current() lists inputs first, 60 inputs and 10 outputs keep all the
    // inputs and the first 4 outputs.
    if (devices.size() > maximumDevices) devices.resize(maximumDevices);
    return AudioRouteSnapshot{std::move(devices), std::move(permission)};
}

QString AudioRouteSnapshot::permissionStatus() { return microphonePermissionWord(QtMicrophoneSource::currentAccess()); }

AudioRouteSnapshot AudioRouteSnapshot::current() {
    // Both identifiers are read once, before the lists, so that all records are compared with the
    // same defaults.
    const QByteArray defaultInput = QMediaDevices::defaultAudioInput().id();
    const QByteArray defaultOutput = QMediaDevices::defaultAudioOutput().id();
    QList<Device> devices;
    for (const QAudioDevice& device : QMediaDevices::audioInputs())
        devices.append(deviceOf(device, true, defaultInput, defaultOutput));
    for (const QAudioDevice& device : QMediaDevices::audioOutputs())
        devices.append(deviceOf(device, false, defaultInput, defaultOutput));
    return from(std::move(devices), permissionStatus());
}

void AudioRouteSnapshot::log(const DiagnosticLog& log, const QString& reason) const {
    // The count covers all records, including those the loop below leaves out.
    const qsizetype count = devices.size();
    log.info("Audio route (", Public(reason), "): permission=", Public(permission), " devices=", Public(count));
    for (const Device& device : devices) {
        // Output records from current() have no input channels, so of the outputs only the default
        // one gets a line.
        if (device.inputChannels < 1 && !device.isDefaultOutput) continue;
        const QString summary = device.summary();
        log.info("Audio device ", Public(summary));
    }
    if (!defaultInput()) log.error("No default audio input device is available");
}

QMap<QString, QString> AudioRouteSnapshot::exportSection() const {
    QMap<QString, QString> section;
    section.insert(QStringLiteral("microphonePermission"), permission);
    section.insert(QStringLiteral("deviceCount"), QString::number(devices.size()));
    // Two padded digits make the map's text order match the device order: "device02" sorts before
    // "device10". The limit of 64 keeps the index within two digits.
    for (qsizetype n = 0; n < devices.size(); ++n)
        section.insert(QStringLiteral("device%1").arg(n, 2, 10, QLatin1Char('0')), devices[n].summary());
    return section;
}

} // namespace vellora
