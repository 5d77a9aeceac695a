#pragma once

#include <QAudioFormat>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace vellora {

class DiagnosticLog;

// A read-only picture of the sound server's devices and the microphone
// permission, taken on demand for log lines and the diagnostics export.
// Values only; taking one never fails and may happen on any thread.
struct AudioRouteSnapshot {
    struct Device {
        QString name = QStringLiteral("unknown");
        QString uid = QStringLiteral("unknown");
        QString transport = QStringLiteral("0");
        qint64 inputChannels = 0;
        qint64 outputChannels = 0;
        double sampleRate = 0;
        bool isDefaultInput = false;
        bool isDefaultOutput = false;

        // "\"name\" uid=… transport=… in=… out=… rate=…[ default-input][ default-output]"
        QString summary() const;
        friend bool operator==(const Device&, const Device&) = default;
    };

    static constexpr int maximumDevices = 64;

    QList<Device> devices;
    QString permission;

    std::optional<Device> defaultInput() const;
    std::optional<Device> defaultOutput() const;

    // Inputs, then outputs, as the sound server lists them (at most 64).
    static AudioRouteSnapshot current();
    // "authorized" or "denied" (see MicrophoneAccess).
    static QString permissionStatus();

    // Writes the snapshot to `log` (info lines, and an error line when no
    // default input exists), tagged with `reason` ("record start", …).
    void log(const DiagnosticLog& log, const QString& reason) const;
    // "microphonePermission", "deviceCount" and "device00" … "device63".
    QMap<QString, QString> exportSection() const;

    // Builds a snapshot from device records, keeping at most 64.
    static AudioRouteSnapshot from(QList<Device> devices, QString permission);
};

// A four-character code as text: the four bytes from the most significant
// when all are printable ASCII (blanks trimmed), else the decimal value.
QString fourCharacterCode(quint32 value);

// "48000Hz/1ch/f32/interleaved": rate, channels, sample format and layout.
QString diagnosticSummary(const QAudioFormat& format);

} // namespace vellora
