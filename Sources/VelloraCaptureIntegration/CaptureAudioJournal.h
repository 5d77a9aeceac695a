#pragma once

#include "VelloraCaptureIntegration/CaptureAudioCheckpoint.h"
#include "VelloraCaptureIntegration/CaptureRecoveryLease.h"
#include "VelloraDiagnostics/DiagnosticLog.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUuid>

#include <memory>
#include <mutex>
#include <optional>

namespace vellora {

// The writer of one voice-session folder: appends the capture stream
// (s16le, 24 kHz, mono; 48,000 bytes a second) to "source.pcm" and commits
// "capture.json" after every 48,000 uncommitted bytes and when input ends.
// On disk, at every instant, "capture.json" is complete and the first
// `bytes` bytes of "source.pcm" hash to its "sha256".
//
// Every operation holds the journal's mutex for its whole duration (file
// writes and fsyncs included), so it may be called from any thread; they
// block on disk I/O. Failures are VoiceCaptureError with the journal's
// sentence or vellora::FileError from the file layer. While open the journal
// holds an exclusive flock on "source.pcm", which keeps recovery leases off.
class CaptureAudioJournal {
public:
    static constexpr qint64 maximumBytes = 86'400'000;
    static constexpr qint64 checkpointInterval = 48'000;

    // Creates "source.pcm" and the first checkpoint. Refuses a folder that
    // already holds a recording.
    CaptureAudioJournal(const QString& directory, const QUuid& sessionID, const QString& language);
    // Closes the file without a checkpoint unless finished or abandoned.
    ~CaptureAudioJournal();
    CaptureAudioJournal(const CaptureAudioJournal&) = delete;
    CaptureAudioJournal& operator=(const CaptureAudioJournal&) = delete;

    const QString& directory() const noexcept { return m_directory; }
    const QUuid& sessionID() const noexcept { return m_sessionID; }

    void append(QByteArrayView chunk);
    CaptureAudioCheckpoint forceCheckpoint();
    QString committedRangeSHA256(qint64 startByte, qint64 endByte);
    void finish();
    void abandon() noexcept;

    // Readings for tests and diagnostics.
    qint64 appendedBytes() const;
    qint64 committedBytes() const;
    int checkpointCount() const;

    // --- Readers of a voice-session folder; any thread, any time. ---
    static std::shared_ptr<CaptureRecoveryLease> acquireRecovery(const QString& directory);
    static std::shared_ptr<CaptureRecoveryLease> acquireSessionOwnership(const QString& directory);
    static CaptureAudioCheckpoint readCheckpoint(const QString& directory, const QUuid& sessionID, bool verify);
    static QString savedRangeSHA256(const QString& directory, const QUuid& sessionID, qint64 startByte, qint64 endByte);
    // Whole recording (absent), or its last seconds; returns the path of a
    // new "audio-<UUID>.wav" in the folder, owned by the caller.
    static QString wave(const QString& directory, const QUuid& sessionID, std::optional<qint64> lastSeconds);
    // The same export from a checkpoint the caller read already (verified or
    // not, as it needs): the audio is copied without hashing it again. Only
    // sound while nothing can change the committed audio (a lease is held)
    // or where an unverified copy will do (a preview).
    static QString wave(const QString& directory, const CaptureAudioCheckpoint& checkpoint, std::optional<qint64> lastSeconds);
    static QString wave(const QString& directory, const QUuid& sessionID, qint64 startByte, qint64 endByte,
                        const std::optional<QString>& expectedSHA256);
    // The same range as WAV bytes, for a caller that uses the export at once
    // and keeps no file: nothing is written or synchronised.
    static QByteArray waveBytes(const QString& directory, const QUuid& sessionID, qint64 startByte, qint64 endByte,
                                const std::optional<QString>& expectedSHA256);

    // A saved range [start, end) inside `committed` bytes, both ends even.
    static bool isValidRange(qint64 startByte, qint64 endByte, qint64 committed);

private:
    CaptureAudioCheckpoint checkpoint(bool inputClosed);
    void closeFile() noexcept;

    struct Hash;
    QString m_directory;
    QUuid m_sessionID;
    QString m_language;
    mutable std::mutex m_lock;
    int m_file = -1;
    std::unique_ptr<Hash> m_hash;
    qint64 m_bytes = 0;
    qint64 m_committedBytes = 0;
    bool m_closed = false;
    bool m_failed = false;
    int m_checkpoints = 0;
    const DiagnosticLog m_log{DiagnosticCategory::storage};
};

} // namespace vellora
