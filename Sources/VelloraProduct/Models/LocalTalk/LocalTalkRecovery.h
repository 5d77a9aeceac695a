#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace vellora {

class CaptureRecoveryLease;
class LocalNotesStore;

// The exclusive hold on a recovered conversation's saved audio, with the
// user-audio turns that still wait for a transcript. `release()` gives the
// session's ownership up; so does the lease's end of life. Any thread.
class LocalTalkRecoveryLease {
public:
    LocalTalkRecoveryLease(QString sessionID, QStringList turnIDs, std::shared_ptr<CaptureRecoveryLease> ownership);
    ~LocalTalkRecoveryLease();
    LocalTalkRecoveryLease(const LocalTalkRecoveryLease&) = delete;
    LocalTalkRecoveryLease& operator=(const LocalTalkRecoveryLease&) = delete;

    const QString& sessionID() const noexcept { return m_sessionID; }
    // In turn order.
    const QStringList& turnIDs() const noexcept { return m_turnIDs; }
    void release() noexcept;
    bool isHeld() const;

private:
    QString m_sessionID;
    QStringList m_turnIDs;
    std::shared_ptr<CaptureRecoveryLease> m_ownership;
};

// Prepares a saved local conversation for transcription: takes the session's
// ownership, checks every saved audio epoch against its journal and ends the
// epochs an earlier run left open as interrupted. Audio files are only read.
struct LocalTalkRecovery {
    using Lease = std::shared_ptr<LocalTalkRecoveryLease>;
    // The form the coordinator holds, so that a test can put its own in.
    using Prepare = std::function<QCoro::Task<Lease>(LocalNotesStore& store, QString sessionID)>;

    static constexpr qint64 maximumEpochs = 10'000;
    static constexpr qint64 maximumTurns = 10'000;

    // Main thread; the journals are read and hashed on a pool thread, the
    // library read and written on connections of their own. Throws
    // the user's sentence: VoiceTalkError (the session or a journal missing,
    // changed audio, too many epochs or turns), VoiceCaptureError or
    // FileError (a journal that cannot be inspected, the ownership held
    // elsewhere) or the store's errors. Every failure releases the ownership
    // and keeps all saved audio and records as they were, save the epochs
    // already ended.
    static QCoro::Task<Lease> prepare(LocalNotesStore& store, QString sessionID);

    // The folder of a conversation's saved audio in the library folder, or
    // of one of its epochs; nothing is created. Throws VoiceTalkError
    // `missing` for an identifier that is not a lower-case canonical UUID.
    static QString sourceDirectory(const QString& libraryFolder, const QString& sessionID,
                                   const std::optional<QString>& epochID = std::nullopt);
};

} // namespace vellora
