#pragma once

#include "VelloraCloudIntegration/CloudVoiceIdentity.h"
#include "VelloraCloudRecordIntegration/CloudLiveRecordManifest.h"
#include "VelloraSupport/SerialQueue.h"

#include <QDateTime>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vellora {

// One entry of a listing of the account's live records.
struct CloudLiveRecordListing {
    QString id;
    std::optional<CloudLiveRecordManifest> manifest;
    // Present exactly when `manifest` is absent.
    std::optional<QString> error;
    friend bool operator==(const CloudLiveRecordListing&, const CloudLiveRecordListing&) = default;
};

// One live cloud recording on disk: root/"Live"/<localID>/"manifest.json".
// Its operations run one at a time on its own queue and never cache the
// manifest: each reads, checks (version 1, its own localID, the account's
// identity, at most 10,000 turns) and for update() writes the file again.
// The static operations block on file work; callers run them off the main
// thread. Failures are CloudRecordStorageError, vellora::FileError passed
// on from the file layer, or DecodingError for a manifest that is no valid
// encoding. A live record takes no lock: the application runs one instance
// and its model keeps one object per record.
class CloudLiveRecord {
public:
    static constexpr qint64 maximumManifestBytes = 524'288;
    static constexpr qsizetype maximumTurns = 10'000;
    static constexpr qsizetype maximumRecords = 1'000;

    static QString liveRoot(const QString& root);
    static std::unique_ptr<CloudLiveRecord> create(const QString& root, const CloudVoiceIdentity& identity,
                                                   const QString& language, const QDateTime& now);
    static std::unique_ptr<CloudLiveRecord> open(const QString& root, const CloudVoiceIdentity& identity, const QString& localID);
    // Newest first by createdAt; unreadable records last, with the
    // storage-recovery sentence. Missing "Live": empty, nothing created.
    static std::vector<CloudLiveRecordListing> list(const QString& root, const CloudVoiceIdentity& identity);

    const QString& directory() const noexcept { return m_directory; }
    const QString& localID() const noexcept { return m_localID; }
    const CloudVoiceIdentity& identity() const noexcept { return m_identity; }

    QCoro::Task<CloudLiveRecordManifest> snapshot();
    // Applies `change` (run on the record's queue; a throw writes nothing)
    // and writes the manifest, changed or not; returns it as written.
    QCoro::Task<CloudLiveRecordManifest> update(std::function<void(CloudLiveRecordManifest&)> change);

    CloudLiveRecord(QString directory, QString localID, CloudVoiceIdentity identity);

private:
    CloudLiveRecordManifest readChecked() const;
    void write(const CloudLiveRecordManifest& manifest) const;

    const QString m_directory;
    const QString m_localID;
    const CloudVoiceIdentity m_identity;
    // Last: destroyed first, so queued work finishes while the fields live.
    SerialQueue m_queue;
};

} // namespace vellora
