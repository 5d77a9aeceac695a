#pragma once

#include "VelloraCloudIntegration/CloudVoiceIdentity.h"
#include "VelloraRecordVoiceIntegration/CloudVoiceSourceManifest.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The records of a journal's "recording.json". Value records compared field
// by field; encode() writes the canonical form (compact, keys sorted, absent
// optionals left out), so equal manifests give equal bytes. decode() checks
// the shape only (every required key present and of its JSON type, unknown
// keys ignored) and throws DecodingError; the rules are
// CloudRecordJournal::validate's.
namespace vellora {

// One audio part as it is uploaded: its WAV's description and the PCM range
// [startByte, endByte) of the capture stream it holds.
struct CloudRecordPart {
    CloudVoiceSourceManifest manifest;
    qint64 startByte = 0;
    qint64 endByte = 0;
    QString pcmSHA256;
    friend bool operator==(const CloudRecordPart&, const CloudRecordPart&) = default;
};

// The upload plan fixed when the audio is sealed.
struct CloudRecordSeal {
    qint64 bytes = 0;
    QString sha256;
    std::vector<CloudRecordPart> parts;
    friend bool operator==(const CloudRecordSeal&, const CloudRecordSeal&) = default;
};

// One journaled request: "resume" (a paid continuation, with its expected
// generation) or "undo" (of one saved-note change batch).
struct CloudRecordAction {
    QString kind;
    QString operationID;
    std::optional<QString> batchID;
    std::optional<qint64> expectedGeneration;
    bool completed = false;
    friend bool operator==(const CloudRecordAction&, const CloudRecordAction&) = default;
};

struct CloudRecordManifest {
    qint64 version = 1;
    qint64 revision = 1;
    QString localID;
    CloudVoiceIdentity identity;
    QString createOperationID;
    QString language;
    QString instructions;
    QString createdAt;
    bool remoteOnly = false;
    std::vector<CloudRecordAction> actions;
    std::optional<QString> sessionID;
    std::optional<CloudRecordSeal> seal;
    QStringList verifiedSourceIDs;
    bool closeInputRequested = false;
    bool inputClosed = false;
    bool cancellationRequested = false;
    bool cancelled = false;

    // The sealed audio's length in seconds; 0 without a seal.
    double duration() const { return seal ? static_cast<double>(seal->bytes) / 48'000.0 : 0.0; }

    QByteArray encode() const;
    static CloudRecordManifest decode(const QByteArray& json);

    friend bool operator==(const CloudRecordManifest&, const CloudRecordManifest&) = default;
};

// One entry of a listing of the account's journals.
struct CloudRecordListing {
    QString id;
    std::optional<CloudRecordManifest> manifest;
    // Present exactly when `manifest` is absent.
    std::optional<QString> error;
    friend bool operator==(const CloudRecordListing&, const CloudRecordListing&) = default;
};

} // namespace vellora
