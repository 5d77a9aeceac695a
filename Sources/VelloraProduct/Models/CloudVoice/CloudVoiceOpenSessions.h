#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace vellora {

// The crash-safe ledger of billed cloud voice sessions that still owe a
// close report ("open-sessions.json") and of openings whose answer may not
// have arrived ("open-openings.json"), in one private folder. Every call
// reads its file afresh and rewrites it whole, atomically; nothing is
// thrown and failures only log, so callers always go on. Operations whose
// request runs in this process are hidden from `pendingOpenings`, so a
// sweep never closes what is still being opened. Main thread only.
class CloudVoiceOpenSessions {
public:
    struct Entry {
        QString sessionID;
        QString kind; // "transcription" or "live"
        QString tenantID;
        QString userID;
        QDateTime openedAt;
        qint64 reservedSeconds = 0;
        qint64 reservedCredits = 0;
        std::optional<QDateTime> startedAt;
        QDateTime lastSeenAt;
        std::optional<double> measuredSeconds;
        std::optional<double> providerSeconds;
        std::optional<QString> reason;
        qint64 failedCloses = 0;

        // The seconds to report when the entry is closed late.
        double reportedSeconds() const;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    struct Opening {
        QString operationID;
        QString kind;
        QString tenantID;
        QString userID;
        QDateTime sentAt;
        qint64 failedCloses = 0;
        friend bool operator==(const Opening&, const Opening&) = default;
    };

    // How old an unanswered opening must be before the sweep closes it.
    static constexpr qint64 openingSettleSeconds = 120;
    static constexpr qsizetype maximumRecords = 100;
    static constexpr qint64 maximumFileBytes = 1'048'576;

    // Touches no file.
    explicit CloudVoiceOpenSessions(QString directory);

    const QString& directory() const noexcept { return m_directory; }
    const QString& file() const noexcept { return m_file; }
    const QString& openingsFile() const noexcept { return m_openingsFile; }

    void openingSent(const Opening& opening);
    void openingAnswered(const QString& operationID);
    // Removes the opening only when `error` is a VoiceCloudFailure that
    // surely opened nothing; otherwise keeps it for the sweep.
    void openingFailed(const QString& operationID, const std::exception& error);
    // The keep path of openingFailed alone.
    void openingUnanswered(const QString& operationID);
    void opened(const Entry& entry);
    void finished(const QString& sessionID);
    std::vector<Entry> pending(const QString& tenantID, const QString& userID) const;
    std::vector<Opening> pendingOpenings(const QString& tenantID, const QString& userID) const;
    void update(const QString& sessionID, const std::function<void(Entry&)>& change);
    void updateOpening(const QString& operationID, const std::function<void(Opening&)>& change);

    std::vector<Entry> entries() const;
    std::vector<Opening> openings() const;
    std::optional<Entry> entry(const QString& sessionID) const;
    std::optional<Opening> opening(const QString& operationID) const;

private:
    QString m_directory;
    QString m_file;
    QString m_openingsFile;
    QSet<QString> m_inFlight;
};

} // namespace vellora
