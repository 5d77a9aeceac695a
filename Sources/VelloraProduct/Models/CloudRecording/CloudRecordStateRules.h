#pragma once

#include "VelloraProduct/Models/CloudRecording/CloudRecordModel.h"

#include <QString>
#include <optional>

namespace vellora {

// The gates and texts the cloud recording model publishes, each a function
// of its published state, what it reads of the notes model and, where a
// rule needs it, what the model holds privately (the open journal, the live
// session) passed in as a plain value.
namespace CloudRecordStateRules {

using Phase = CloudRecordModel::Phase;
using State = CloudRecordModel::State;
using Account = CloudRecordModel::Account;

bool canOpen(const State& s, const Account& a);
bool canAct(const State& s, const Account& a);
bool canStart(const State& s, const Account& a);
// `journalOpen`: the selected recording's journal is open.
bool canRecover(const State& s, const Account& a, bool journalOpen);
// The recording shown produced a note.
bool notesSaved(const State& s);
// `running`: the live session's service record, when one is held.
std::optional<QString> runningSessionID(const State& s, const std::optional<VoiceCloudSession>& running);
std::optional<QString> holdSummary(const State& s, const std::optional<VoiceCloudSession>& running);
std::optional<QString> historyProblem(const State& s, const Account& a);
bool historyPending(const State& s, const Account& a);
QString timerText(const State& s);
// `liveSessionHeld`: a live session is held, finished or not.
QString transcript(const State& s, bool liveSessionHeld);
std::optional<QString> settlementSummary(const State& s);

} // namespace CloudRecordStateRules
} // namespace vellora
