#pragma once

#include "VelloraProduct/Models/CloudRecording/CloudRecordModel.h"
#include "VelloraProduct/Models/Recording/LevelHistory.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vellora {

// Plain readings of the cloud recording model and the notes model that the
// cloud recording views decide from, taken in one go on the main thread.
struct CloudRecordReadings {
    using Phase = CloudRecordModel::Phase;

    // One entry of the presented session's change history.
    struct Change {
        QString batchID;
        QStringList titles;
        QString createdAt;
        QString disposition;
        bool undone = false;
        friend bool operator==(const Change&, const Change&) = default;
    };
    // A live record kept on this computer; `readable` false when its
    // manifest could not be read (then `error`, when present, says why).
    struct LiveRecord {
        QString id;
        bool readable = true;
        std::optional<QString> error;
        std::optional<QString> noteTitle{};
        bool noteSaved = false;
        bool finished = false;
        bool transcriptEmpty = false;
        QString createdAt{};
        friend bool operator==(const LiveRecord&, const LiveRecord&) = default;
    };
    // A journaled recording kept on this computer.
    struct Journal {
        QString id;
        bool readable = true;
        std::optional<QString> error;
        QString createdAt;
        bool cancelled = false;
        bool inputClosed = false;
        std::optional<QString> sessionID;
        friend bool operator==(const Journal&, const Journal&) = default;
    };
    // A record-mode session the service reports.
    struct Remote {
        QString id;
        QString createdAt;
        QString state;
        friend bool operator==(const Remote&, const Remote&) = default;
    };

    // Notes model
    bool signedIn = false;
    bool sessionConfirmed = false;
    bool notesBusy = false;
    bool accountBusy = false;
    // Stage
    Phase phase = Phase::ready;
    QString timer = QStringLiteral("00:00");
    QString status;
    LevelHistory levels;
    QString transcript;
    // The words of the turn in progress: the panel's and the compact
    // window's one reading of them.
    QString provisional;
    bool notesSaved = false;
    bool canOpen = false;
    bool canRecover = false;
    bool isBusy = false;
    // Banners
    std::optional<QString> holdSummary;
    std::optional<QString> expiryWarning;
    std::optional<QString> creditsWarning;
    bool fallbackToLocalAvailable = false;
    QString historyMessage;
    // The selection
    bool hasSnapshot = false;
    bool jobResumable = false;
    QString sessionState;
    bool hasRecordResult = false;
    bool hasSelectedLocalID = false;
    bool liveFinishedWithoutNote = false;
    // Change history
    std::vector<Change> history;
    bool hasMoreHistory = false;
    // Cloud recordings
    std::vector<LiveRecord> liveRecords;
    std::vector<Journal> localSessions;
    std::vector<Remote> remoteSessions;
    bool loadingHistory = false;
    bool historyPending = false;
    std::optional<QString> historyProblem;
    // Options
    QString language = QStringLiteral("en");
    QString instructions;
};

} // namespace vellora
