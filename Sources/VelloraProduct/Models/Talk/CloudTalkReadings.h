#pragma once

#include "VelloraProduct/Models/Talk/CloudTalkModel.h"
#include "VelloraProduct/Models/Talk/TalkAvailability.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace vellora {

// Plain readings of the cloud conversation engine: its published state, the
// bookkeeping its bill decides from, and what it reads of the notes model
// (the account's balance, the Talk gate), taken in one go on the main
// thread. The presentation decides from these only (CloudTalkRules and the
// Talk views' presentations), so a test builds one to check them.
struct CloudTalkReadings : CloudTalkModel::State {
    // The account's billing balance, read when the conversation has none.
    std::optional<qint64> accountBalance;
    std::optional<qint64> holdVersion;
    // The close receipts of the earlier connections of the same conversation.
    std::vector<VoiceCloudCloseReceipt> completedReceipts;
    bool hasPendingContinuation = false;
    // The Talk gate as the notes model folds it, and the engine's sentence
    // for why a conversation cannot start now (none: it can).
    TalkAvailability::State availability = TalkAvailability::State::ready;
    std::optional<QString> startBlocker;
};

} // namespace vellora
