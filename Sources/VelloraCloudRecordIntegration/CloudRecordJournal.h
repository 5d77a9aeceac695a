#pragma once

#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraCloudIntegration/CloudVoiceIdentity.h"
#include "VelloraCloudRecordIntegration/CloudRecordManifest.h"
#include "VelloraCloudRecordIntegration/CloudRecordOwnership.h"
#include "VelloraRecordVoiceIntegration/CloudVoiceSession.h"
#include "VelloraRecordVoiceIntegration/CloudVoiceSource.h"
#include "VelloraSupport/SerialQueue.h"

#include <QByteArray>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <vector>

namespace vellora {

// One journaled cloud recording of the signed-in account: the private
// folder root/<storage key>/<localID> with "recording.json", its owner lock
// and, for a recording with audio, the capture journal in "Audio". The
// object holds the folder's owner lock for its whole life, so a second
// journal object for one folder, in this process or another, is refused.
//
// Every operation reads "recording.json" afresh and checks it completely;
// a change is validated and written back with `revision` raised by one, and
// an operation that changes nothing writes nothing. Operations run one at a
// time on the journal's own queue and hold no suspension point. The static
// operations block on file work; callers run them off the main thread.
// Failures are CloudRecordStorageError with the journal's sentences, passed
// on from the file layer (vellora::FileError), the capture journal
// (VoiceCaptureError) and the voice identity and source manifest
// (CloudVoiceError).
class CloudRecordJournal {
public:
    static constexpr qint64 partPCMBytes = 24'000'000;
    static constexpr qint64 maximumManifestBytes = 262'144;
    static constexpr qsizetype maximumJournals = 1'000;
    static constexpr qsizetype maximumActions = 100;
    static constexpr qint64 maximumGeneration = 31;

    // --- Folders, creation and opening ---

    // A new journal with a fresh createOperationID and no session yet.
    static std::shared_ptr<CloudRecordJournal> create(const QString& root, const CloudVoiceIdentity& identity,
                                                      const QString& language, const QString& instructions);
    // The journal of `session`: the account's existing one, or a new
    // remote-only journal whose flags follow the session's state.
    static std::shared_ptr<CloudRecordJournal> attach(const QString& root, const CloudVoiceIdentity& identity,
                                                      const CloudVoiceSession& session);
    static std::shared_ptr<CloudRecordJournal> open(const QString& root, const CloudVoiceIdentity& identity,
                                                    const QString& localID);
    // Every journal of the account, newest first, unreadable ones last with
    // the storage-recovery sentence; takes no lock. Makes the root and the
    // account folder when missing.
    static std::vector<CloudRecordListing> list(const QString& root, const CloudVoiceIdentity& identity);

    // --- The manifest's checks and file ---

    // `text` unchanged when it is a lower-case UUID, else the "could not be
    // opened" sentence.
    static QString uuid(const QString& text);
    static void validateIdentity(const CloudVoiceIdentity& identity);
    // Applies the manifest's rules in order and throws at the first broken
    // one ("… a different account or journal version …" for the account,
    // version and text rules, "… could not be opened …" for the structure).
    static void validate(const CloudRecordManifest& manifest, const CloudVoiceIdentity& identity, const QString& localID);
    static CloudRecordManifest read(const QString& directory, const CloudVoiceIdentity& identity, const QString& localID);
    // Writes without validating (commit validates first).
    static void write(const CloudRecordManifest& manifest, const QString& file);

    const QString& directory() const noexcept { return m_directory; }
    const QString& audioDirectory() const noexcept { return m_audioDirectory; }
    const QString& localID() const noexcept { return m_localID; }
    const CloudVoiceIdentity& identity() const noexcept { return m_identity; }

    // --- Operations on the opened journal ---

    QCoro::Task<CloudRecordManifest> snapshot();
    // Records the session created with this journal's createOperationID.
    QCoro::Task<void> bind(CloudVoiceSession session);
    // The capture journal of a new recording in "Audio", owned by the caller.
    QCoro::Task<std::unique_ptr<CaptureAudioJournal>> beginCapture();
    // Cuts the committed audio into parts of at most partPCMBytes and fixes
    // the upload plan; a second call returns the same manifest unchanged.
    QCoro::Task<CloudRecordManifest> seal();
    // The WAV bytes of the sealed part at `ordinal`, checked against its plan.
    QCoro::Task<QByteArray> wave(qint64 ordinal);
    QCoro::Task<void> markVerified(CloudVoiceSource source);
    QCoro::Task<void> requestInputClosure();
    QCoro::Task<void> observe(CloudVoiceSession session);
    QCoro::Task<void> requestCancellation();
    // A journaled continuation or undo; a repeated request returns the
    // journaled action (same operationID), completed or not.
    QCoro::Task<CloudRecordAction> prepareResume(qint64 expectedGeneration);
    QCoro::Task<CloudRecordAction> prepareUndo(QString batchID);
    QCoro::Task<void> completeAction(QString operationID);

    CloudRecordJournal(QString directory, QString localID, CloudVoiceIdentity identity,
                       std::unique_ptr<CloudRecordOwnership> ownership);
    ~CloudRecordJournal();
    CloudRecordJournal(const CloudRecordJournal&) = delete;
    CloudRecordJournal& operator=(const CloudRecordJournal&) = delete;

private:
    CloudRecordManifest current() const;
    void commit(CloudRecordManifest manifest) const;
    CloudRecordAction prepareAction(const QString& kind, const std::optional<QString>& batchID,
                                    const std::optional<qint64>& expectedGeneration) const;
    CloudRecordManifest sealNow() const;
    QByteArray waveNow(qint64 ordinal) const;

    const QString m_directory;
    const QString m_audioDirectory;
    const QString m_localID;
    const CloudVoiceIdentity m_identity;
    std::unique_ptr<CloudRecordOwnership> m_ownership;
    // Destroyed first: queued work finishes while the lock and fields live.
    std::unique_ptr<SerialQueue> m_queue;
};

} // namespace vellora
