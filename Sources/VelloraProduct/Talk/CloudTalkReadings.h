#pragma once

#include "VelloraProduct/Talk/CloudTalkModel.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace vellora {

// Plain readings of the cloud conversation engine (and the account's
// balance from the notes model) that its presentation decides from, taken
// in one go on the main thread.
struct CloudTalkReadings {
    using Phase = CloudTalkModel::Phase;

    Phase phase = Phase::idle;
    // The billed session of the current connection.
    std::optional<VoiceCloudSession> session;
    // The conversation's own balance and price, as the service last told.
    std::optional<qint64> balance;
    std::optional<qint64> creditsPerMinute;
    // The account's billing balance, read when the conversation has none.
    std::optional<qint64> accountBalance;
    // The hold adopted from a renewal or a tool answer.
    std::optional<qint64> holdCredits;
    std::optional<QDateTime> endsAt;
    std::optional<qint64> holdVersion;
    // The close receipt of the last connection and those of the earlier
    // connections of the same conversation.
    std::optional<VoiceCloudCloseReceipt> receipt;
    std::vector<VoiceCloudCloseReceipt> completedReceipts;
    bool awaitingFinalBill = false;
    bool hasPendingContinuation = false;
};

} // namespace vellora
