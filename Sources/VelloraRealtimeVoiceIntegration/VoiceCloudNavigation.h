#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace vellora {

// The assistant's request to show something in the window, and the two
// JSON answers to it. A plain value; any thread.
struct VoiceCloudNavigation {
    enum class Destination { notes, sessions, note, label };

    Destination destination = Destination::notes;
    std::optional<QString> noteId;
    std::optional<QString> label;

    // Throws VoiceCloudFailure invalidRequest when the request is not isValid().
    VoiceCloudNavigation(Destination destination, std::optional<QString> noteId = std::nullopt,
                         std::optional<QString> label = std::nullopt);

    static std::optional<Destination> destinationFromRawValue(const QString& text);
    static QString rawValue(Destination destination);

    bool isValid() const;

    // {"navigated":true,"target":{…}}
    QString acknowledgedOutput() const;
    // {"error":{"code":…,"message":…}}; never fails.
    static QString failedOutput(const QString& code, const QString& message);

    // Decoding checks shapes only (DecodingError), not isValid().
    static VoiceCloudNavigation fromJson(const QJsonValue& value);
    QJsonObject toJson() const;

    friend bool operator==(const VoiceCloudNavigation&, const VoiceCloudNavigation&) = default;

private:
    struct Unchecked {};
    VoiceCloudNavigation(Unchecked, Destination destination, std::optional<QString> noteId, std::optional<QString> label)
        : destination(destination), noteId(std::move(noteId)), label(std::move(label)) {}
};

} // namespace vellora
