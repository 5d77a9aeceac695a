#pragma once

#include "VelloraRecordVoiceIntegration/CloudVoiceSession.h"
#include "VelloraRecordVoiceIntegration/CloudVoiceSource.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vellora {

// The service's processing job of a session; its texts are the service's.
struct CloudVoiceJob {
    QString state;
    QString billingState;
    std::optional<QString> lastError;
    qint64 attempts = 0;
    qint64 admissionGeneration = 0;
    std::optional<QString> admissionExpiresAt;
    bool resumable = false;
    QString resumeStatus;

    static CloudVoiceJob fromJson(const QJsonValue& value);
    friend bool operator==(const CloudVoiceJob&, const CloudVoiceJob&) = default;
};

// The final transcript of a session.
struct CloudVoiceTranscript {
    QString sessionId;
    QString text;
    QString sha256;

    static CloudVoiceTranscript fromJson(const QJsonValue& value);
    friend bool operator==(const CloudVoiceTranscript&, const CloudVoiceTranscript&) = default;
};

// What became of the transcript in the notes library.
struct CloudRecordResult {
    QString disposition;
    QString batchID;
    QStringList noteIDs;
    bool undone = false;

    static CloudRecordResult fromJson(const QJsonValue& value);
    // "saved", not undone, and at least one note.
    bool notesSaved() const { return disposition == QStringLiteral("saved") && !undone && !noteIDs.isEmpty(); }
    friend bool operator==(const CloudRecordResult&, const CloudRecordResult&) = default;
};

// The full state of one session.
struct CloudVoiceSnapshot {
    CloudVoiceSession session;
    std::vector<CloudVoiceSource> sources;
    std::optional<CloudVoiceJob> job;
    std::optional<CloudVoiceTranscript> transcript;
    std::optional<CloudRecordResult> recordResult;

    static CloudVoiceSnapshot fromJson(const QJsonValue& value);
    friend bool operator==(const CloudVoiceSnapshot&, const CloudVoiceSnapshot&) = default;
};

} // namespace vellora
