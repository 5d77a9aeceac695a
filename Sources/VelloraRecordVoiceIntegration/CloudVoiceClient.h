#pragma once

#include "VelloraCloudIntegration/CloudVoiceError.h"
#include "VelloraCloudIntegration/CloudVoiceIdentity.h"
#include "VelloraCloudIntegration/CloudVoiceTransport.h"
#include "VelloraRecordVoiceIntegration/CloudVoiceHistory.h"
#include "VelloraRecordVoiceIntegration/CloudVoiceSession.h"
#include "VelloraRecordVoiceIntegration/CloudVoiceSnapshot.h"
#include "VelloraRecordVoiceIntegration/CloudVoiceSource.h"
#include "VelloraRecordVoiceIntegration/CloudVoiceSourceManifest.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace vellora {

// The client of the service's record-mode voice sessions for one account.
// An immutable handle (copies share one state); it keeps nothing between
// calls, logs nothing and never retries. Every operation checks its
// arguments (nothing is sent when they fail), reads the account's token
// before and after its request, sends one JSON request under the base's
// "voice/" path through the transport, and checks that the answer belongs to
// what was asked. Failures are CloudVoiceError with their sentence (status:
// the HTTP status, 401 for a missing or changed account, else 0); a stop
// throws CancelledError. Operations run on the calling thread (which must
// run an event loop) and may overlap; the handle may be dropped while they
// run.
class CloudVoiceClient {
public:
    // Returns the account's current bearer token or throws; any thread.
    using Credential = std::function<QString()>;
    using Clock = std::function<QDateTime()>;

    // Validates the identity (its error passed on), then reads the
    // credential once: that token is the one every call must still find.
    CloudVoiceClient(CloudVoiceIdentity identity, Credential credential, std::shared_ptr<const CloudVoiceTransport> transport,
                     Clock now = &QDateTime::currentDateTimeUtc);

    const CloudVoiceIdentity& identity() const noexcept;

    // Session operations; every JSON request has a 30-second time-out.
    QCoro::Task<CloudVoiceSession> create(QString operationID, QString language, QString instructions,
                                          std::stop_token stop = {}) const;
    QCoro::Task<CloudVoiceSessionPage> sessions(std::optional<QString> cursor = std::nullopt, std::stop_token stop = {}) const;
    QCoro::Task<CloudVoiceSnapshot> snapshot(QString sessionID, std::stop_token stop = {}) const;
    QCoro::Task<CloudVoiceSession> closeInput(QString sessionID, std::stop_token stop = {}) const;
    QCoro::Task<CloudVoiceSession> cancel(QString sessionID, std::stop_token stop = {}) const;
    QCoro::Task<CloudVoiceSession> retry(QString sessionID, std::stop_token stop = {}) const;
    // A paid continuation expecting admission generation 0 to 31.
    QCoro::Task<CloudVoiceSession> resume(QString sessionID, QString operationID, qint64 expectedGeneration,
                                          std::stop_token stop = {}) const;
    // 25 entries older than `beforeSequence` (a canonical positive decimal).
    QCoro::Task<CloudVoiceHistory> history(QString sessionID, std::optional<QString> beforeSequence = std::nullopt,
                                           std::stop_token stop = {}) const;
    QCoro::Task<CloudVoiceUndoReceipt> undo(QString sessionID, QString batchID, QString operationID,
                                            std::stop_token stop = {}) const;

    // Brings one part to "verified" on the service: registers the manifest,
    // asks for completion of a part stored earlier, and only when the
    // storage does not hold it checks a fresh presigned authorization and
    // sends the bytes with one HTTPS PUT, then completes. `wave` is checked
    // against the manifest first; nothing leaves the machine when it fails.
    // Registration and authorization take 30 s at most, completion 75 s,
    // the storage PUT 180 s.
    QCoro::Task<CloudVoiceSource> upload(QString sessionID, CloudVoiceSourceManifest manifest, QByteArray wave,
                                         std::stop_token stop = {}) const;

    // The sentence of a failing HTTP status, with that status.
    static CloudVoiceError statusError(int status);

    struct State;

private:
    std::shared_ptr<const State> m_state;
};

} // namespace vellora
